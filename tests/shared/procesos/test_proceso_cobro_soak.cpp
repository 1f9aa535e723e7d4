// The charge under faults, many sales over (soak_cobro.h). The normal run charges 50
// sales and 30 rounds of two devices; the soak run (ctest -C soak -L soak) sets
// QUEXAL_SOAK_VENTAS and QUEXAL_SOAK_RONDAS to 1000. The figures are printed last.

#include "shared/procesos/soak_cobro.h"
#include "support/reloj_instalado.h"

#include <QTest>

#include <cstdio>

namespace {

int deEntornoProcesoCobroSoak(const char *nombre, int porDefecto) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(nombre, &ok);
    return ok && n > 0 ? n : porDefecto;
}

}  // namespace

class TestCobroSoak : public QObject {
    Q_OBJECT

public:
    QStringList cifras;

private Q_SLOTS:
    void ventasConFallos() {
        qxtest::RelojInstalado reloj(QDateTime(QDate(2025, 6, 2), QTime(10, 0), Qt::UTC));
        const int ventas = deEntornoProcesoCobroSoak("QUEXAL_SOAK_VENTAS", 50);
        const qxtest::soak::Cifras c = qxtest::soak::ventasConFallos(ventas, 20250602u);
        cifras << QStringLiteral("un equipo: ") + c.texto();
        QCOMPARE(c.ventas, ventas);
        QCOMPARE(c.tickets, ventas);
        QVERIFY(c.fallosInyectados > ventas / 5);  // the faults did happen
        QVERIFY(c.fallosNumeracion > 0);
        QVERIFY(c.fallosCaja > 0);
        QVERIFY2(c.bien(), qPrintable(c.texto()));
    }

    void dosEquiposMismaMesa() {
        qxtest::RelojInstalado reloj(QDateTime(QDate(2025, 6, 2), QTime(10, 0), Qt::UTC));
        const int rondas = deEntornoProcesoCobroSoak("QUEXAL_SOAK_RONDAS", 30);
        const qxtest::soak::CifrasMesa c = qxtest::soak::dosEquipos(rondas, 4242u);
        cifras << QStringLiteral("dos equipos: ") + c.texto();
        QCOMPARE(c.rondas, rondas);
        QVERIFY(c.rechazadas > 0);
        QVERIFY2(c.bien(), qPrintable(c.texto()));
    }
};

// The figures go last, after QtTest's own summary.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    TestCobroSoak prueba;
    const int r = QTest::qExec(&prueba, argc, argv);
    for (const QString &l : prueba.cifras) std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    return r;
}
#include "test_proceso_cobro_soak.moc"

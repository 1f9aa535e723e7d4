// Charges killed with SIGKILL at every step and at random moments, restarted and
// recovered; and six processes charging at once with VeriFactu on (soak_caidas.h). The
// normal run kills at every step and 6 times at random, and runs 6 processes × 15 sales;
// the soak run (ctest -C soak -L soak) sets QUEXAL_SOAK_CAIDAS (random kills) and
// QUEXAL_SOAK_VENTAS_PROCESO (sales per process). The figures are printed last.

#include "shared/procesos/soak_caidas.h"

#include <QTest>

#include <cstdio>

namespace {

int deEntorno(const char *nombre, int porDefecto) {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(nombre, &ok);
    return ok && n > 0 ? n : porDefecto;
}

}  // namespace

class TestCobroCaidas : public QObject {
    Q_OBJECT

public:
    QStringList cifras;

private Q_SLOTS:
    void muertesEnCadaPasoYAlAzar() {
        const int aleatorias = deEntorno("QUEXAL_SOAK_CAIDAS", 6);
        const qxtest::caidas::Cifras c = qxtest::caidas::caidas(aleatorias, 20251215u);
        cifras << QStringLiteral("caídas: ") + c.texto();
        QVERIFY2(c.pasosPorCobro >= 2, qPrintable(c.texto()));
        // Every step did kill its child (a step after the last call ends normally).
        QVERIFY2(c.muertesEnPaso >= 2 * c.pasosPorCobro - 1, qPrintable(c.texto()));
        QVERIFY2(c.bien(), qPrintable(c.texto()));
    }

    void seisProcesosConVerifactu() {
        const int ventas = deEntorno("QUEXAL_SOAK_VENTAS_PROCESO", 15);
        const qxtest::caidas::CifrasCarga c = qxtest::caidas::carga(6, ventas);
        cifras << QStringLiteral("carga: ") + c.texto();
        QVERIFY2(c.bien(), qPrintable(c.texto()));
    }

    // Three tills sell without pause while two others sign in with the password, start
    // again with the remembered session and run the recovery pass: none of these waits
    // for a lock in vain, each waits its turn.
    void entradasMientrasOtrasCajasVenden() {
        const qxtest::caidas::CifrasEntradas c = qxtest::caidas::entradasMientrasSeVende(3, 2, 3);
        cifras << QStringLiteral("entradas: ") + c.texto();
        QVERIFY2(c.ventas > 0, qPrintable(c.texto()));
        QCOMPARE(c.fallos, 0);
    }
};

// A child process of the test runs its mode and ends; the figures go last, after
// QtTest's own summary.
int main(int argc, char **argv) {
    const int hijo = qxtest::caidas::comoHijo(argc, argv);
    if (hijo >= 0) return hijo;
    QCoreApplication app(argc, argv);
    TestCobroCaidas prueba;
    const int r = QTest::qExec(&prueba, argc, argv);
    for (const QString &l : prueba.cifras) std::printf("%s\n", qPrintable(l));
    std::fflush(stdout);
    return r;
}
#include "test_cobro_caidas.moc"

#include "shared/models/medio_pago.h"

#include <QTest>

#include <algorithm>

using qx::MedioPago;
using qx::TenantConfig;

namespace {

QStringList clavesDe(const std::vector<MedioPago> &medios) {
    QStringList r;
    for (MedioPago m : medios) r << QString::fromUtf8(m.claveTexto());
    return r;
}

QStringList clavesDe(std::span<const MedioPago> medios) {
    return clavesDe(std::vector<MedioPago>(medios.begin(), medios.end()));
}

}  // namespace

class TestMedioPago : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One row per method, in the reports' order: adding a method adds a row here. Each
    // key reads back as its method and is written back unchanged; its label, its place
    // in the reports, its switch and its column are its own.
    void cadaMedio_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<bool>("basico");
        QTest::addColumn<QString>("columna");
        QTest::addColumn<int>("puesto");
        QTest::newRow("efectivo") << "efectivo"
                                  << "Efectivo" << true << "forma_cobro_efectivo" << 0;
        QTest::newRow("tarjeta") << "tarjeta"
                                 << "Tarjeta" << true << "forma_cobro_tarjeta" << 1;
        QTest::newRow("bizum") << "bizum"
                               << "Bizum" << false << "forma_cobro_bizum" << 2;
        QTest::newRow("transferencia")
            << "transferencia"
            << "Transferencia" << true << "forma_cobro_transferencia" << 3;
    }
    void cadaMedio() {
        QFETCH(QString, clave);
        QFETCH(QString, etiqueta);
        QFETCH(bool, basico);
        QFETCH(QString, columna);
        QFETCH(int, puesto);
        const auto medio = MedioPago::deClave(clave.toStdString());
        QVERIFY(medio);
        QCOMPARE(QString::fromUtf8(medio->claveTexto()), clave);
        QCOMPARE(medio->etiqueta(), etiqueta);
        QCOMPARE(MedioPago::etiquetaDe(clave.toStdString()), etiqueta);
        QCOMPARE(MedioPago::etiquetaDe(clave.toStdString(), MedioPago::Otra::mayusculaInicial),
                 etiqueta);
        QVERIFY(!medio->descripcion().isEmpty());
        QCOMPARE(QString::fromStdString(medio->columnaConfig()), columna);
        QCOMPARE(clavesDe(MedioPago::basicos()).contains(clave), basico);
        QCOMPARE(MedioPago::puestoEnInforme(clave.toStdString()), size_t(puesto));
        QCOMPARE(MedioPago::todos()[size_t(puesto)], *medio);

        // Its switch alone on: it is the only one offered, and a change sets that switch.
        TenantConfig::Cambios soloEste;
        for (MedioPago m : MedioPago::todos()) m.aceptar(soloEste, m == *medio);
        const TenantConfig config = TenantConfig().copyWith(soloEste);
        for (MedioPago m : MedioPago::todos()) QCOMPARE(m.aceptadoPor(config), m == *medio);
        QCOMPARE(clavesDe(MedioPago::ofrecidos(config)), QStringList{clave});
    }

    // Every method has a row above, in the same order.
    void laTablaLosNombraATodos() {
        QCOMPARE(clavesDe(MedioPago::todos()),
                 (QStringList{"efectivo", "tarjeta", "bizum", "transferencia"}));
    }

    // A key that is not written exactly as a method names none, and old rows holding it
    // show it as stored, or with its first letter in upper case where that is the rule.
    void otraClave_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("comoEsta");
        QTest::addColumn<QString>("conMayuscula");
        QTest::newRow("cheque") << "cheque"
                                << "cheque"
                                << "Cheque";
        QTest::newRow("mayúsculas") << "Efectivo"
                                    << "Efectivo"
                                    << "Efectivo";
        QTest::newRow("blancos") << " bizum "
                                 << " bizum "
                                 << " bizum ";
        QTest::newRow("vacía") << ""
                               << ""
                               << "";
        QTest::newRow("acento") << "ñapa"
                                << "ñapa"
                                << "Ñapa";
        QTest::newRow("abreviada") << "transf."
                                   << "transf."
                                   << "Transf.";
    }
    void otraClave() {
        QFETCH(QString, clave);
        QFETCH(QString, comoEsta);
        QFETCH(QString, conMayuscula);
        const std::string k = clave.toStdString();
        QVERIFY(!MedioPago::deClave(k));
        QCOMPARE(MedioPago::etiquetaDe(k), comoEsta);
        QCOMPARE(MedioPago::etiquetaDe(k, MedioPago::Otra::mayusculaInicial), conMayuscula);
        QCOMPARE(MedioPago::puestoEnInforme(k), MedioPago::todos().size());
    }

    // The methods offered for some sets of switches: in the reports' order whatever the
    // switches, efectivo alone when none is on.
    void ofrecidos_data() {
        QTest::addColumn<bool>("efectivo");
        QTest::addColumn<bool>("tarjeta");
        QTest::addColumn<bool>("bizum");
        QTest::addColumn<bool>("transferencia");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("por defecto")
            << true << true << false << false << QStringList{"efectivo", "tarjeta"};
        QTest::newRow("todos") << true << true << true << true
                               << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"};
        QTest::newRow("ninguno") << false << false << false << false << QStringList{"efectivo"};
        QTest::newRow("sin efectivo")
            << false << true << true << false << QStringList{"tarjeta", "bizum"};
        QTest::newRow("solo transferencia")
            << false << false << false << true << QStringList{"transferencia"};
        QTest::newRow("efectivo y transferencia")
            << true << false << false << true << QStringList{"efectivo", "transferencia"};
    }
    void ofrecidos() {
        QFETCH(bool, efectivo);
        QFETCH(bool, tarjeta);
        QFETCH(bool, bizum);
        QFETCH(bool, transferencia);
        QFETCH(QStringList, esperados);
        TenantConfig c;
        c.formaCobroEfectivo = efectivo;
        c.formaCobroTarjeta = tarjeta;
        c.formaCobroBizum = bizum;
        c.formaCobroTransferencia = transferencia;
        QCOMPARE(clavesDe(MedioPago::ofrecidos(c)), esperados);
    }

    // Groups sorted stably by their place in the reports: the methods first, in their
    // order, then the other keys in the order they came.
    void ordenDeInforme_data() {
        QTest::addColumn<QStringList>("llegada");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("métodos al revés")
            << QStringList{"transferencia", "bizum", "tarjeta", "efectivo"}
            << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"};
        QTest::newRow("otras claves tras los métodos, en su orden")
            << QStringList{"vale", "bizum", "cheque", "efectivo", "Tarjeta"}
            << QStringList{"efectivo", "bizum", "vale", "cheque", "Tarjeta"};
        QTest::newRow("sin métodos")
            << QStringList{"otros", "cheque"} << QStringList{"otros", "cheque"};
    }
    void ordenDeInforme() {
        QFETCH(QStringList, llegada);
        QFETCH(QStringList, esperado);
        std::stable_sort(llegada.begin(), llegada.end(), [](const QString &a, const QString &b) {
            return MedioPago::puestoEnInforme(a.toStdString()) <
                   MedioPago::puestoEnInforme(b.toStdString());
        });
        QCOMPARE(llegada, esperado);
    }
};

QTEST_GUILESS_MAIN(TestMedioPago)
#include "test_medio_pago.moc"

#include "shared/models/medio_pago.h"

#include "core/util/json_lectura.h"
#include "shared/models/tenant_config.h"

#include <QFloat16>  // QCOMPARE of two Json values needs it complete
#include <QTest>

#include <algorithm>

using qx::Json;
using qx::MedioPago;
using qx::TenantConfig;

namespace {

// What each method is, written out as the stored format and the screens have it.
struct MedioEsperado {
    const char *clave;
    const char *etiqueta;
    bool basico;
    const char *columna;  // of the company's config row
    bool aceptadoPorDefecto;
};

// One row per method, in the reports' order: a new method adds its row here, and nowhere
// else among the tests.
const MedioEsperado kMedios[] = {
    {"efectivo", "Efectivo", true, "forma_cobro_efectivo", true},
    {"tarjeta", "Tarjeta", true, "forma_cobro_tarjeta", true},
    {"bizum", "Bizum", false, "forma_cobro_bizum", false},
    {"transferencia", "Transferencia", true, "forma_cobro_transferencia", false},
};

QStringList clavesDe(const std::vector<MedioPago> &medios) {
    QStringList r;
    for (MedioPago m : medios) r << QString::fromUtf8(m.claveTexto());
    return r;
}

QStringList clavesDe(std::span<const MedioPago> medios) {
    return clavesDe(std::vector<MedioPago>(medios.begin(), medios.end()));
}

// The record read from a config row holding only `fila`.
TenantConfig leida(const Json &fila) { return TenantConfig::fromRow(fila, Json::object()); }

}  // namespace

class TestMedioPago : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each key reads back as its method and is written back unchanged; its label, its
    // place in the reports and its switch (column, default, reading, writing, changing)
    // are its own.
    void cadaMedio_data() {
        QTest::addColumn<int>("puesto");
        for (size_t i = 0; i < std::size(kMedios); ++i) QTest::newRow(kMedios[i].clave) << int(i);
    }
    void cadaMedio() {
        QFETCH(int, puesto);
        const MedioEsperado &e = kMedios[puesto];
        const QString clave = QString::fromUtf8(e.clave);
        const auto medio = MedioPago::deClave(e.clave);
        QVERIFY(medio);
        QCOMPARE(QString::fromUtf8(medio->claveTexto()), clave);
        QCOMPARE(medio->etiqueta(), QString::fromUtf8(e.etiqueta));
        QCOMPARE(MedioPago::etiquetaDe(e.clave), QString::fromUtf8(e.etiqueta));
        QCOMPARE(MedioPago::etiquetaDe(e.clave, MedioPago::Otra::mayusculaInicial),
                 QString::fromUtf8(e.etiqueta));
        QVERIFY(!medio->descripcion().isEmpty());
        QCOMPARE(clavesDe(MedioPago::basicos()).contains(clave), e.basico);
        QCOMPARE(MedioPago::puestoEnInforme(e.clave), size_t(puesto));
        QCOMPARE(MedioPago::todos()[size_t(puesto)], *medio);
        QCOMPARE(QString::fromStdString(medio->columnaConfig()), QString::fromUtf8(e.columna));
        QCOMPARE(medio->aceptadoPorDefecto(), e.aceptadoPorDefecto);
        QCOMPARE(TenantConfig().acepta(*medio), e.aceptadoPorDefecto);
    }

    // The method's column of the config row: missing or null reads as its default; a value
    // moves its switch alone, and writing the record puts the switch back in that column;
    // anything but a boolean fails naming the column.
    void cadaMedioEnLaFila_data() { cadaMedio_data(); }
    void cadaMedioEnLaFila() {
        QFETCH(int, puesto);
        const MedioEsperado &e = kMedios[puesto];
        QVERIFY(MedioPago::deClave(e.clave));
        const MedioPago medio = *MedioPago::deClave(e.clave);
        const bool otro = !e.aceptadoPorDefecto;
        QCOMPARE(leida(Json::object()).acepta(medio), e.aceptadoPorDefecto);
        QCOMPARE(leida(Json{{e.columna, nullptr}}).acepta(medio), e.aceptadoPorDefecto);

        const TenantConfig c = leida(Json{{e.columna, otro}});
        for (MedioPago m : MedioPago::todos())
            QCOMPARE(c.acepta(m), m == medio ? otro : m.aceptadoPorDefecto());
        const Json fila = c.toRow();
        QVERIFY(fila.contains(e.columna));
        QCOMPARE(fila.at(e.columna), Json(otro));
        QVERIFY(leida(fila) == c);

        try {
            leida(Json{{e.columna, otro ? "true" : "false"}});
            QFAIL("se esperaba un error de tipo");
        } catch (const qx::ErrorTipo &error) {
            QCOMPARE(QString::fromStdString(error.clave()), QString::fromUtf8(e.columna));
        }
    }

    // A change that names the method's switch alone moves that switch alone; it is then
    // the only method offered.
    void cadaMedioEnUnCambio_data() { cadaMedio_data(); }
    void cadaMedioEnUnCambio() {
        QFETCH(int, puesto);
        QVERIFY(MedioPago::deClave(kMedios[puesto].clave));
        const MedioPago medio = *MedioPago::deClave(kMedios[puesto].clave);
        TenantConfig todos;
        for (MedioPago m : MedioPago::todos()) todos.aceptar(m, true);
        TenantConfig::Cambios apagar;
        apagar.aceptar(medio, false);
        const TenantConfig sinEste = todos.copyWith(apagar);
        for (MedioPago m : MedioPago::todos()) QCOMPARE(sinEste.acepta(m), m != medio);

        TenantConfig::Cambios soloEste;
        for (MedioPago m : MedioPago::todos()) soloEste.aceptar(m, m == medio);
        const TenantConfig config = todos.copyWith(soloEste);
        for (MedioPago m : MedioPago::todos()) QCOMPARE(config.acepta(m), m == medio);
        QCOMPARE(clavesDe(config.mediosOfrecidos()),
                 QStringList{QString::fromUtf8(kMedios[puesto].clave)});
    }

    // Every method has a row above, in the same order.
    void laTablaLosNombraATodos() {
        QStringList esperadas;
        for (const MedioEsperado &e : kMedios) esperadas << QString::fromUtf8(e.clave);
        QCOMPARE(clavesDe(MedioPago::todos()), esperadas);
        QCOMPARE(MedioPago::todos().size(), MedioPago::cuantos);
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

    // The methods offered for some sets of switches (those named on, every other off): in
    // the reports' order whatever the switches, efectivo alone when none is on.
    void ofrecidos_data() {
        QTest::addColumn<QStringList>("encendidos");
        QTest::addColumn<QStringList>("esperados");
        QTest::newRow("efectivo y tarjeta")
            << QStringList{"tarjeta", "efectivo"} << QStringList{"efectivo", "tarjeta"};
        QTest::newRow("todos") << QStringList{"transferencia", "bizum", "tarjeta", "efectivo"}
                               << QStringList{"efectivo", "tarjeta", "bizum", "transferencia"};
        QTest::newRow("ninguno") << QStringList{} << QStringList{"efectivo"};
        QTest::newRow("sin efectivo")
            << QStringList{"bizum", "tarjeta"} << QStringList{"tarjeta", "bizum"};
        QTest::newRow("solo transferencia")
            << QStringList{"transferencia"} << QStringList{"transferencia"};
        QTest::newRow("efectivo y transferencia")
            << QStringList{"transferencia", "efectivo"} << QStringList{"efectivo", "transferencia"};
    }
    void ofrecidos() {
        QFETCH(QStringList, encendidos);
        QFETCH(QStringList, esperados);
        TenantConfig c;
        for (MedioPago m : MedioPago::todos())
            c.aceptar(m, encendidos.contains(QString::fromUtf8(m.claveTexto())));
        QCOMPARE(clavesDe(c.mediosOfrecidos()), esperados);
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

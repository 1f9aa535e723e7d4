// Which part of the program a path belongs to, and so which businesses are offered it.

#include "sesion/router/apartado_de_ruta.h"
#include "sesion/router/rutas.h"

#include <QTest>

using namespace qx;

namespace {

TenantConfig deModo(const char *modo) {
    TenantConfig c = TenantConfig::porDefecto();
    c.modoApp = modo;
    return c;
}

}  // namespace

class TestApartadoDeRuta : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ofrecida_data() {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<bool>("taller");
        QTest::addColumn<bool>("oficina");
        QTest::newRow("inicio") << "/" << true << true << true;
        QTest::newRow("presupuestos sueltos") << "/documentos/presupuestos" << true << true << true;
        QTest::newRow("mostrador") << "/ventas/tpv" << true << true << false;
        // The waiter screen lies under the sales path but is a part of its own.
        QTest::newRow("comandero") << "/ventas/comandero" << true << true << false;
        QTest::newRow("tickets con query") << "/ventas/tickets?serie=T" << true << true << false;
        QTest::newRow("cierres de informes") << "/informes/cierres" << true << true << false;
        QTest::newRow("informes") << "/informes" << true << true << true;
        QTest::newRow("taller") << "/taller" << false << true << false;
        QTest::newRow("reparaciones") << "/gestion/reparaciones" << false << true << false;
        // A path that only begins with the letters of another is not under it.
        QTest::newRow("solo las letras") << "/tallerx" << true << true << true;
        QTest::newRow("un presupuesto capitulado")
            << "/gestion/presupuestos-capitulados/p-1" << false << true << true;
        QTest::newRow("informes técnicos")
            << "/documentos/informes-tecnicos" << false << true << true;
        QTest::newRow("consultar") << "/consultar" << false << true << true;
        QTest::newRow("nuevo") << "/nuevo" << false << false << true;
        QTest::newRow("nuevo documento") << "/documento/nuevo/factura" << true << true << true;
        // The time clock's module is off by default, for every kind.
        QTest::newRow("control horario") << "/control-horario/informes" << false << false << false;
    }
    void ofrecida() {
        QFETCH(QString, ruta);
        QFETCH(bool, bar);
        QFETCH(bool, taller);
        QFETCH(bool, oficina);
        QCOMPARE(rutaOfrecida(deModo("qxtpv"), ruta), bar);
        QCOMPARE(rutaOfrecida(deModo("qxtaller"), ruta), taller);
        QCOMPARE(rutaOfrecida(deModo("qxfacturacion"), ruta), oficina);
    }

    // A bar that turns a module on is offered its pages.
    void modulosDelBar() {
        TenantConfig c = deModo("qxtpv");
        c.moduloPresupuestosCapitulados = true;
        c.moduloControlHorario = true;
        QVERIFY(rutaOfrecida(c, QString(rutas::kInformesPresupuestosCapitulados)));
        QVERIFY(rutaOfrecida(c, QString(rutas::kControlHorarioInformes)));
        QVERIFY(!rutaOfrecida(c, QString(rutas::kProformas)));
    }
};

QTEST_GUILESS_MAIN(TestApartadoDeRuta)
#include "test_apartado_de_ruta.moc"

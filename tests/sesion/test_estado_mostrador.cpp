// The counter sale's holders: one set per scope, kept across screens; the printer
// switch's first value; taking over lines handed over by another module.

#include "sesion/estado_mostrador.h"

#include <QTest>

using qx::EstadoMostrador;
using qx::LineaTPV;

// Exercises the counter sale's state as obtained through EstadoMostrador::de with a QObject as
// scope. Each test creates its own scope, so no sale or printer setting carries over from one test
// to the next. The tests cover identity per scope, the printer switch, lines injected from
// elsewhere, and the change from a table to an order and then to an empty sale.
class TestEstadoMostrador : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unoPorAmbito() {
        QObject ambito, otro;
        EstadoMostrador &a = EstadoMostrador::de(ambito);
        LineaTPV l;
        l.id = "p";
        a.lineas = std::vector<LineaTPV>{l, l, l};
        a.mesa = qx::MesaTPV{4, "terraza"};
        // Equal addresses show that the second call returns the same object, not a copy; the other
        // scope must still be empty although this one holds three lines.
        QCOMPARE(&EstadoMostrador::de(ambito), &a);
        QCOMPARE(EstadoMostrador::de(ambito).lineas.value().size(), std::size_t(3));
        QVERIFY(EstadoMostrador::de(otro).lineas.value().empty());
    }

    // "-" leaves impresoraNombre unset, which differs from setting it to an empty string. Both
    // must start with the printer off.
    void impresora_data() {
        QTest::addColumn<QString>("nombre");  // "-": none
        QTest::addColumn<bool>("activa");
        QTest::newRow("con nombre") << "Ticketera" << true;
        QTest::newRow("vacío") << "" << false;
        QTest::newRow("sin nombre") << "-" << false;
    }
    void impresora() {
        QFETCH(QString, nombre);
        QFETCH(bool, activa);
        QObject ambito;
        EstadoMostrador &e = EstadoMostrador::de(ambito);
        qx::TenantConfig c;
        if (nombre != "-") c.impresoraNombre = nombre.toStdString();
        QCOMPARE(e.impresoraActiva(c), activa);
        // A later change of the settings leaves it; the switch changes it.
        c.impresoraNombre = activa ? std::string() : std::string("Otra");
        // The first call settles the value. With "Ticketera" it is true and stays true after the
        // name is cleared; with no name it is false and stays false after "Otra" is set.
        QCOMPARE(e.impresoraActiva(c), activa);
        e.fijarImpresoraActiva(!activa);
        QCOMPARE(e.impresoraActiva(c), !activa);
    }

    void inyectadas() {
        QObject ambito;
        EstadoMostrador &e = EstadoMostrador::de(ambito);
        LineaTPV vieja, taller;
        vieja.id = "v";
        taller.id = "taller-r1";
        e.lineas = std::vector<LineaTPV>{vieja, vieja};
        // With nothing injected the call returns false and must leave the two current lines alone.
        QVERIFY(!e.tomarInyectadas());
        QCOMPARE(e.lineas.value().size(), std::size_t(2));
        e.lineasInyectadas = std::vector<LineaTPV>{taller};
        QVERIFY(e.tomarInyectadas());
        // Injected lines replace the sale instead of joining it: two old lines and one injected
        // leave just the injected one. The injected list is then emptied, so the same lines are
        // not taken twice.
        QCOMPARE(e.lineas.value(), std::vector<LineaTPV>{taller});
        QVERIFY(e.lineasInyectadas.value().empty());
    }

    void servirYLimpiar() {
        QObject ambito;
        EstadoMostrador &e = EstadoMostrador::de(ambito);
        LineaTPV l;
        e.servirMesa(qx::MesaTPV{2, "interior"}, {l}, std::string("v3"));
        qx::PedidoTPV p;
        p.id = "p1";
        // Runs after servirMesa on purpose: serving an order has to drop the table and the kitchen
        // version "v3", and its two lines replace the single one.
        e.servirPedido(p, {l, l}, std::nullopt);
        QVERIFY(!e.mesa.value());
        QCOMPARE(e.pedido.value()->id, std::string("p1"));
        QVERIFY(!e.versionCocina.value());
        QCOMPARE(e.lineas.value().size(), std::size_t(2));
        e.limpiarVenta();
        QVERIFY(!e.pedido.value() && !e.mesa.value() && e.lineas.value().empty());
    }
};

QTEST_GUILESS_MAIN(TestEstadoMostrador)
#include "test_estado_mostrador.moc"

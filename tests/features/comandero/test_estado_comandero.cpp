// The waiter's order without the screen: adding products and stepping quantities, the
// texts of amounts and quantities, what a save writes (or refuses to) and the bill row.

#include "core/backend/sqlite/sqlite_backend.h"
#include "features/comandero/estado_comandero.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;
using qx::LineaTPV;
using qx::Persistencia;
using qxtest::esperar;

namespace {

// "Queso" is listed twice on purpose, at 0.5 and then at 9.0, so a price tells which entry was
// used: with "Bacon" the first gives 2.0 + 0.5 + 1.0 = 3.5, the last would give 12.0.
qx::Producto hamburguesa() {
    qx::Producto p;
    p.id = "burger";
    p.nombre = "Hamburguesa";
    p.precio = 2.0;
    p.iva = 10;
    // The first element spells out std::pair so the type of the list can be deduced; the plain
    // braces after it convert to that type.
    for (auto [nombre, extra] : {std::pair{"Queso", 0.5}, {"Bacon", 1.0}, {"Queso", 9.0}}) {
        qx::OpcionProducto o;
        o.nombre = nombre;
        o.precioExtra = extra;
        p.opciones.push_back(o);
    }
    return p;
}

// One line priced at 2, so the total expected of a saved table or ticket is twice the quantity:
// lineaDe(3) must come out as 6.0.
std::vector<LineaTPV> lineaDe(double cantidad) {
    LineaTPV l;
    l.id = "x";
    l.nombre = "Caña";
    l.precio = 2;
    l.cantidad = cantidad;
    return {l};
}

}  // namespace

// Each test builds its own state and, where it saves or publishes, its own backend, so no test
// relies on what an earlier one left behind.
class TestEstadoComandero : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Adding works on a list passed in and a new list handed back. Without options a repeated
    // product raises the quantity of its line, which keeps the product's id; with options each
    // addition becomes a line of its own, even when the options are the same.
    void agregar() {
        const qx::Producto p = hamburguesa();
        auto ls = qx::agregarProductoComandero({}, p, {});
        ls = qx::agregarProductoComandero(ls, p, {});
        QCOMPARE(ls.size(), std::size_t(1));
        QCOMPARE(ls[0].cantidad, 2.0);
        QCOMPARE(ls[0].id, std::string("burger"));
        // The first option of each name counts; a name the product lacks adds nothing.
        ls = qx::agregarProductoComandero(ls, p, {"Queso", "Bacon", "Pepinillo"});
        ls = qx::agregarProductoComandero(ls, p, {"Queso", "Bacon", "Pepinillo"});
        // One plain line plus two with options: the second identical choice was not merged into
        // the first.
        QCOMPARE(ls.size(), std::size_t(3));
        // 2.0 + 0.5 for the first "Queso" + 1.0 for "Bacon"; "Pepinillo" is not an option of the
        // product and leaves the price as it is.
        QCOMPARE(ls[1].precio, 3.5);
        // The unknown name still stays in the line's options, although it had no effect on the
        // price.
        QCOMPARE(ls[1].opciones, (std::vector<std::string>{"Queso", "Bacon", "Pepinillo"}));
        QVERIFY(ls[1].id.starts_with("burger_"));
        // Lines with options cannot share the product's id, so each gets a suffix of its own after
        // "burger_".
        QVERIFY(ls[1].id != ls[2].id);
        QCOMPARE(ls[1].iva, 10.0);
    }

    // "quedan" is the number of lines left after the step and "nueva" the quantity of the
    // remaining one; where no line is left, "nueva" is not compared.
    void paso_data() {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("paso");
        QTest::addColumn<int>("quedan");
        QTest::addColumn<double>("nueva");
        QTest::newRow("1 menos 1") << 1.0 << -1.0 << 0 << 0.0;
        QTest::newRow("1.5 menos 1") << 1.5 << -1.0 << 1 << 0.5;
        // 0.5 - 1 would be -0.5: a step that ends at or below zero removes the line instead of
        // keeping a negative quantity.
        QTest::newRow("0.5 menos 1") << 0.5 << -1.0 << 0 << 0.0;
        QTest::newRow("2 más 1") << 2.0 << 1.0 << 1 << 3.0;
    }
    void paso() {
        QFETCH(double, cantidad);
        QFETCH(double, paso);
        QFETCH(int, quedan);
        QFETCH(double, nueva);
        const auto ls = qx::pasoCantidadComandero(lineaDe(cantidad), 0, paso);
        QCOMPARE(int(ls.size()), quedan);
        // The list is empty when the step removed the line, so the first element may be read only
        // if one is expected.
        if (quedan) QCOMPARE(ls[0].cantidad, nueva);
    }

    // Nothing to write answers nada and writes nothing; lines for a table without a
    // company are refused as such and the order is kept.
    void guardarSinNadaOSinEmpresa() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        qx::EstadoComandero e;
        qx::MesaTPV m;
        m.mesaNumero = 4;
        // The state has neither lines nor table yet; "m" is prepared above but not assigned until
        // the last of the three cases.
        auto r = esperar(qx::persistirComanda(e, qx::CocinaRepository(b, "x"), true));
        QCOMPARE(r.resultado, Persistencia::nada);
        e.lineas = lineaDe(1);
        r = esperar(qx::persistirComanda(e, qx::CocinaRepository(b, "x"), true));
        QCOMPARE(r.resultado, Persistencia::nada);  // no table or order
        e.mesa = m;
        r = esperar(qx::persistirComanda(e, qx::CocinaRepository(b, ""), true));
        QCOMPARE(r.resultado, Persistencia::sinEmpresa);
        QCOMPARE(e.lineas.value().size(), std::size_t(1));
        // A refused save must leave the order marked as new, or a later save would look for a row
        // that was not written.
        QVERIFY(e.esNuevo.value());
        // Checked once at the end, this covers the three attempts above: none of them left a row.
        QCOMPARE(b.seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));
    }

    // A new table is made, then written over; a failure changes no state; a row gone
    // meanwhile is reported and not made again.
    void guardarMesa() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const auto emp = qx::crearEmpresa(b, "a@b.es", "secreto123", "Bar");
        qx::CocinaRepository cocina(b, emp.empresaId);
        qx::EstadoComandero e;
        qx::MesaTPV m;
        m.mesaNumero = 4;
        e.mesa = m;
        e.lineas = lineaDe(2);
        e.notaCocina = std::string("  sin sal  ");
        // The last argument ends up in the row's "impreso" field: false on this first save, true
        // on the later ones.
        auto r = esperar(qx::persistirComanda(e, cocina, false));
        QCOMPARE(r.resultado, Persistencia::creada);
        QVERIFY(!e.esNuevo.value());
        Json fila = b.seleccionar(qx::Query("cocina_mesas")).at(0);
        // The note is stored without the spaces around it.
        QCOMPARE(fila.at("nota_cocina").get<std::string>(), std::string("sin sal"));
        QVERIFY(fila.at("impreso") == Json(false));
        QCOMPARE(fila.at("total").get<double>(), 4.0);

        e.lineas = lineaDe(3);
        // Makes a single call on the table fail, so the save below reports an error and the same
        // save, repeated afterwards, goes through.
        b.fallos().fallarSiguientes("cocina_mesas", 1);
        const auto version = e.version.value();
        r = esperar(qx::persistirComanda(e, cocina, true));
        QCOMPARE(r.resultado, Persistencia::error);
        QVERIFY(!r.mensaje.empty());
        // The version must not move on a failed save: it is compared with the stored row later,
        // and a version ahead of that row would make the retry look like a conflict.
        QCOMPARE(e.version.value(), version);

        r = esperar(qx::persistirComanda(e, cocina, true));
        QCOMPARE(r.resultado, Persistencia::actualizada);
        fila = b.seleccionar(qx::Query("cocina_mesas")).at(0);
        // Three units at 2 give 6.0, so the lines set before the failed attempt were kept and
        // written by the retry.
        QCOMPARE(fila.at("total").get<double>(), 6.0);
        QVERIFY(fila.at("impreso") == Json(true));

        // The row is removed through the repository and not through the state, which still takes
        // its table as saved. The next save therefore has to notice by itself that the row has
        // gone.
        QVERIFY(esperar(cocina.borrarMesa(m.docId())));
        r = esperar(qx::persistirComanda(e, cocina, true));
        QCOMPARE(r.resultado, Persistencia::yaCobrada);
        QCOMPARE(b.seleccionar(qx::Query("cocina_mesas")).size(), std::size_t(0));
    }

    // Another device's lines are never written over: a table it opened first, or changed
    // after this waiter loaded it, is reported and kept as that device left it.
    void guardarMesaDeOtroEquipo() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const auto emp = qx::crearEmpresa(b, "a@b.es", "secreto123", "Bar");
        qx::CocinaRepository cocina(b, emp.empresaId);
        qx::MesaTPV m;
        m.mesaNumero = 7;
        // Two separate states over one backend stand for two devices; they share nothing but the
        // stored row.
        qx::EstadoComandero otro;
        otro.mesa = m;
        otro.lineas = lineaDe(5);
        QCOMPARE(esperar(qx::persistirComanda(otro, cocina, true)).resultado, Persistencia::creada);

        qx::EstadoComandero e;  // chose table 7 as free before the other save arrived
        e.mesa = m;
        e.lineas = lineaDe(1);
        auto r = esperar(qx::persistirComanda(e, cocina, true));
        // The state believes the table is new while a row for it exists, so the save is an error
        // and not an update.
        QCOMPARE(r.resultado, Persistencia::error);
        QVERIFY(!r.mensaje.empty());
        // Still the 5 × 2 of the other device; a write by this one would have left 2.0.
        QCOMPARE(b.seleccionar(qx::Query("cocina_mesas")).at(0).at("total").get<double>(), 10.0);

        // Loading the stored row brings this state level with the other device, so the refusal
        // further down can come only from the save made in between.
        e.cargarMesa(
            qx::MesaEnCocina::fromRow(b.seleccionar(qx::Query("cocina_mesas")).at(0), true));
        otro.lineas = lineaDe(6);  // the other device saves again
        QCOMPARE(esperar(qx::persistirComanda(otro, cocina, true)).resultado,
                 Persistencia::actualizada);
        e.lineas = lineaDe(2);
        r = esperar(qx::persistirComanda(e, cocina, true));
        QCOMPARE(r.resultado, Persistencia::error);
        // 6 × 2 from the other device's second save, not the 2 × 2 this one tried to write.
        QCOMPARE(b.seleccionar(qx::Query("cocina_mesas")).at(0).at("total").get<double>(), 12.0);
    }

    void ticket() {
        qx::EstadoComandero e;
        // An empty state gives no ticket at all, so callers have to test the optional before using
        // it.
        QVERIFY(!qx::ticketDeComanda(e, "d"));
        qx::PedidoTPV p;
        p.id = "p1";
        e.pedido = p;
        auto ls = lineaDe(2);
        ls[0].observacion = "fría";
        e.lineas = ls;
        // A note made only of spaces counts as no note, which is why the ticket's "nota" must be
        // empty below.
        e.notaCocina = std::string("  ");
        const auto t = qx::ticketDeComanda(e, "estacion");
        QVERIFY(t);
        // With an order set and no table, the heading falls back to this fixed word.
        QCOMPARE(t->contexto, std::string("Pedido"));
        QCOMPARE(*t->destinoId, std::string("estacion"));
        QVERIFY(!t->nota);
        QCOMPARE(t->total(), 4.0);
        QCOMPARE(t->lineas[0].observacion, std::optional<std::string>("fría"));
    }

    // Where a bill goes: this device on a print station (none unregistered), the station
    // chosen, else the most recently published one.
    void destino() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const auto emp = qx::crearEmpresa(b, "a@b.es", "secreto123", "Bar");
        qx::ImpresorasPublicadasRepository pub(b, emp.empresaId);
        // The arguments are the print mode, the station chosen and this device's own id. Local
        // mode without an own id prints here and names no station.
        auto d = esperar(
            qx::resolverDestinoTicket(std::string("local"), std::nullopt, std::nullopt, pub));
        QVERIFY(d.local && !d.id);
        // In local mode the device's own id wins over a station chosen earlier.
        d = esperar(qx::resolverDestinoTicket(std::string("local"), std::string("otra"),
                                              std::string("yo"), pub));
        QCOMPARE(d.id, std::optional<std::string>("yo"));
        d = esperar(
            qx::resolverDestinoTicket(std::string("remoto"), std::nullopt, std::nullopt, pub));
        // Nothing has been published yet and nothing was chosen, so there is no station to name.
        QVERIFY(!d.id);
        esperar(pub.publicar("00000000-0000-4000-8000-000000000001", "A", std::nullopt, "termica"));
        // The short waits keep the publication times apart; with equal times the most recent
        // station would be undefined.
        QTest::qWait(20);
        esperar(pub.publicar("00000000-0000-4000-8000-000000000002", "B", std::nullopt, "termica"));
        QTest::qWait(20);
        // Publishing the first station again makes it the latest. If the order of first
        // publication counted instead, the second station would be the answer.
        esperar(pub.publicar("00000000-0000-4000-8000-000000000001", "A", std::nullopt, "termica"));
        d = esperar(qx::resolverDestinoTicket(std::nullopt, std::nullopt, std::nullopt, pub));
        QCOMPARE(d.id, std::optional<std::string>("00000000-0000-4000-8000-000000000001"));
        // A chosen station wins over the most recent one, and it is returned although it was not
        // published.
        d = esperar(
            qx::resolverDestinoTicket(std::nullopt, std::string("elegida"), std::nullopt, pub));
        QCOMPARE(d.id, std::optional<std::string>("elegida"));
    }
};

// Expands to the main() that runs the private slots. The moc file has to be included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEstadoComandero)
#include "test_estado_comandero.moc"

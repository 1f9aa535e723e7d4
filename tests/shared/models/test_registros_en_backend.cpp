// The records' rows stored in the embedded backend over the real schema and read
// back: every column exists with a type that keeps the value as written, and the
// schema's defaults read as the records' defaults.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "shared/models/apoyo_filas.h"
#include "shared/models/ejemplos_registros.h"
#include "shared/models/familia.h"
#include "shared/models/tpv.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include "core/util/uuid.h"

#include <QTest>

#include <memory>

using qx::Json;
using namespace qxtest;

namespace {

// Written as the empresa_id of the rows stored by these tests. init() inserts the company itself
// first, so a row carrying this id refers to one that is already there.
const std::string kEmpresa = "e0000000-0000-4000-8000-000000000001";
const std::string kCliente = "c0ffee00-0000-4000-8000-000000000001";

}  // namespace

// Each test follows the same path: a record is turned into a row, stored through b_, fetched again
// with leer() and rebuilt with fromRow(). Some checks look at the fetched row itself and others at
// the rebuilt record, because a conversion on reading could hide what the column really holds.
// QTest calls init() and cleanup() around every data row as well as every plain test, so tests may
// reuse ids without meeting each other's rows.
class TestRegistrosEnBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> b_;

    // The stored row with that id.
    Json leer(const std::string &tabla, const std::string &id) {
        // Filters by id alone, without the company, so the id has to be unique in the table.
        return esperar(b_->single(qx::Query(tabla).eq("id", id)));
    }

private Q_SLOTS:
    // Runs once, before the first init(). The date tests build local times and expect fixed UTC
    // texts, so their results depend on this zone.
    void initTestCase() { zonaMadrid(); }

    void init() {
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        b_ = std::make_unique<qx::SqliteBackend>(o);
        // The company goes in before the client, whose empresa_id refers to it.
        esperar(b_->insert("empresas", Json{{"id", kEmpresa}, {"nombre", "Bar Pepe"}}));
        esperar(b_->insert("clientes",
                           Json{{"id", kCliente}, {"empresa_id", kEmpresa}, {"nombre", "Ana"}}));
    }
    // b_ is null from here until the next init(), so leer() can only be used inside a test.
    void cleanup() { b_.reset(); }

    void documentos_data() {
        QTest::addColumn<bool>("completo");
        QTest::newRow("completo") << true;
        QTest::newRow("minimo") << false;
    }
    void documentos() {
        QFETCH(bool, completo);
        const Documento d = completo ? documentoCompleto() : documentoMinimo();
        qx::UpsertOptions opciones;
        // The backend is new for each data row, so there is no earlier document for this option to
        // leave in place, and the row goes in.
        opciones.ignoreDuplicates = true;
        esperar(b_->upsert("documentos", d.toRow(kEmpresa), opciones));
        const Json fila = leer("documentos", d.id);
        // Checked on the raw row, so it is the text in the column that counts and not what
        // fromRow() makes of it.
        QCOMPARE_JSON(fila["estado"], "borrador");
        const Documento leido = Documento::fromRow(fila);
        // Compared as rows first because a failing QVERIFY says only that the records differ, not
        // where.
        QCOMPARE_JSON(leido.toRow(kEmpresa), d.toRow(kEmpresa));
        QVERIFY(leido == d);
    }

    // An update with a document that lacks the "only when set" values keeps the stored
    // ones; the columns always written follow the document.
    void actualizarConservaLoQueNoLleva() {
        const Documento d = documentoCompleto();
        esperar(b_->insert("documentos", d.toRow(kEmpresa)));
        // The copy keeps the id of d, so the update below reaches the row just inserted.
        Documento cambiado = d;
        cambiado.diagnostico.reset();
        cambiado.estadoEquipo.reset();
        cambiado.trabajoRealizado.reset();
        cambiado.verifactu.huella.reset();
        cambiado.verifactu.csvAeat.reset();
        // Reset like the five values above, but this column belongs to the ones always written, so
        // the stored text has to disappear while theirs remain.
        cambiado.observaciones.reset();
        // A fingerprinted invoice keeps its amounts; what is collected may change.
        cambiado.montoCobrado = 99;
        esperar(b_->update(qx::Query("documentos").eq("id", d.id), cambiado.toRow(kEmpresa)));
        const Documento leido = Documento::fromRow(leer("documentos", d.id));
        QCOMPARE_JSON(Json(*leido.diagnostico), "No enciende");
        QCOMPARE_JSON(Json(*leido.estadoEquipo), "Golpe en la tapa");
        QCOMPARE_JSON(Json(*leido.trabajoRealizado), "Cambio de fuente");
        QCOMPARE_JSON(Json(*leido.verifactu.huella), std::string(64, 'A'));
        QCOMPARE_JSON(Json(*leido.verifactu.csvAeat), "CSV123");
        // The counterpart of the five checks above: an unset value in an always written column
        // clears what was stored.
        QVERIFY(!leido.observaciones);
        QCOMPARE(leido.montoCobrado, 99.0);
    }

    // A document dated 00:30 on 1 January in Madrid is stored on 31 December UTC and
    // comes back on 1 January.
    void fechaDeAnioNuevo() {
        Documento d = documentoMinimo();
        // Madrid is one hour ahead of UTC in winter, so 00:30 on 1 January 2025 is 23:30 on 31
        // December 2024, and the stored text changes day, month and year.
        d.fecha = QDateTime(QDate(2025, 1, 1), QTime(0, 30), Qt::LocalTime);
        esperar(b_->insert("documentos", d.toRow(kEmpresa)));
        const Json fila = leer("documentos", d.id);
        QCOMPARE_JSON(fila["fecha"], "2024-12-31T23:30:00.000Z");
        const Documento leido = Documento::fromRow(fila);
        // Date and time are read in the zone of the QDateTime itself. A value left in UTC would be
        // the same instant but would give 31 December and 23:30 here.
        QCOMPARE(leido.fecha.date(), QDate(2025, 1, 1));
        QCOMPARE(leido.fecha.time(), QTime(0, 30));
    }

    void tickets_data() {
        QTest::addColumn<bool>("conRegistro");
        QTest::newRow("rectificativo con registro") << true;
        QTest::newRow("venta sin registro") << false;
    }
    void tickets() {
        QFETCH(bool, conRegistro);
        // Not const, because the expected ticket is adjusted below when it has no record.
        Ticket t = conRegistro ? ticketRectificativo() : ticketVenta();
        qx::UpsertOptions opciones;
        opciones.ignoreDuplicates = true;
        esperar(b_->upsert("tickets", t.toRow(kEmpresa), opciones));
        const Json fila = leer("tickets", t.id);
        if (!conRegistro) {
            // No record: the column stays empty in the table and reads as pending.
            QCOMPARE_JSON(fila["verifactu_estado_envio"], nullptr);
            QCOMPARE_JSON(fila["verifactu_tipo_factura"], "F2");
            // The ticket as built and the ticket as read differ in this one field, so the
            // expectation takes the read value before both comparisons.
            t.verifactu.estadoEnvio = qx::EstadoEnvio::pendiente;
        }
        // Only the presence of the column is checked.
        QVERIFY(fila.contains("created_at"));
        const Ticket leido = Ticket::fromRow(fila);
        QCOMPARE_JSON(leido.toRow(kEmpresa), t.toRow(kEmpresa));
        QVERIFY(leido == t);
    }

    // A row holding only its keys reads, through the table's defaults, as the record's
    // defaults.
    void filasSoloConClaves_data() {
        // The name picks both the table and the branch that checks it. The last branch takes any
        // name not compared before it, so a new table needs a branch of its own.
        QTest::addColumn<QString>("tabla");
        QTest::newRow("documentos") << "documentos";
        QTest::newRow("tickets") << "tickets";
        QTest::newRow("productos") << "productos";
        QTest::newRow("familias") << "familias";
    }
    void filasSoloConClaves() {
        QFETCH(QString, tabla);
        const std::string id = "a0000000-0000-4000-8000-00000000000a";
        esperar(b_->insert(tabla.toStdString(), Json{{"id", id}, {"empresa_id", kEmpresa}}));
        const Json fila = leer(tabla.toStdString(), id);
        if (tabla == QLatin1String("documentos")) {
            Documento esperado;
            esperado.id = id;
            Documento leido = Documento::fromRow(fila);
            leido.fecha = esperado.fecha;  // both "now" when the row has none
            QVERIFY(leido == esperado);
        } else if (tabla == QLatin1String("tickets")) {
            Ticket esperado;
            esperado.id = id;
            // An empty sending state reads as pending, which the default record does not have by
            // itself.
            esperado.verifactu.estadoEnvio = qx::EstadoEnvio::pendiente;
            Ticket leido = Ticket::fromRow(fila);
            // Copied for the same reason as the date of the document above.
            leido.fechaHora = esperado.fechaHora;
            QVERIFY(leido == esperado);
        } else if (tabla == QLatin1String("productos")) {
            Producto esperado;
            esperado.id = id;
            QVERIFY(Producto::fromRow(fila) == esperado);
        } else {
            // Checked field by field, with the colour that a row without one reads as.
            const qx::Familia f = qx::Familia::fromRow(fila);
            QCOMPARE(f.color, qx::kColorFamiliaFila);
            QCOMPARE(f.orden, std::int64_t(0));
            QVERIFY(!f.iconId);
        }
    }

    void productos() {
        for (Producto p : {productoCompleto(), Producto()}) {
            // A default product has no id, and without one leer() could not find its row. The loop
            // variable is a copy, so the id given here is also in the product compared below.
            if (p.id.empty()) p.id = "5e1f0000-0000-4000-8000-000000000002";
            esperar(b_->upsert("productos", p.toRow(kEmpresa)));
            QVERIFY(Producto::fromRow(leer("productos", p.id)) == p);
        }
    }

    void familias() {
        qx::Familia f;
        f.id = "f0000000-0000-4000-8000-000000000001";
        f.nombre = "Peluquería";
        // The top byte is set, which makes the value 4279931246, above the signed 32-bit maximum
        // of 2147483647. A column or conversion of that width would not give it back.
        f.color = 0xFF1A916E;
        f.orden = 3;
        f.iconId = "tijera";
        esperar(b_->insert("familias", f.toRow(kEmpresa)));
        QVERIFY(qx::Familia::fromRow(leer("familias", f.id)) == f);
        // Removing the icon is stored too.
        const qx::Familia sinIcono = f.copyWith("Barbería", 0xFF993556, qx::nulo);
        // The id is still that of f, so this upsert meets the stored row, and its null icon has to
        // replace "tijera" instead of being skipped.
        esperar(b_->upsert("familias", sinIcono.toRow(kEmpresa)));
        QVERIFY(qx::Familia::fromRow(leer("familias", f.id)) == sinIcono);
    }

    // The kitchen rows as the sales screens write them, read back by the streams.
    void cocinaMesas() {
        qx::MesaEnCocina mesa;
        mesa.mesa.mesaNumero = 12;
        mesa.mesa.mesaZona = "terraza";
        qx::LineaTPV l;
        l.id = "5e1f0000-0000-4000-8000-000000000001_1735689600000";
        l.nombre = "Caña";
        l.precio = 2.2;
        l.cantidad = 3;
        l.iva = 10;
        l.observacion = "Bien fría";
        l.opciones = {"Con limón"};
        // One line with its fields filled in and one left at its defaults, so both have to survive
        // the trip through JSON.
        mesa.lineas = {l, qx::LineaTPV()};
        mesa.total = l.total();
        mesa.notaCocina = "Alergia al gluten";
        Json lineas = Json::array();
        for (const auto &x : mesa.lineas) lineas.push_back(x.toMap());
        // The row is built by hand and leaves out the version. Company and doc_id together are the
        // conflict key, so the same table number and zone in another company is a different row.
        esperar(
            b_->upsert("cocina_mesas",
                       Json{{"empresa_id", kEmpresa},
                            {"doc_id", mesa.mesa.docId()},
                            {"mesa_numero", mesa.mesa.mesaNumero},
                            {"mesa_zona", mesa.mesa.mesaZona},
                            {"lineas", lineas},
                            {"total", mesa.total},
                            {"impreso", false},
                            {"nota_cocina", *mesa.notaCocina}},
                       qx::UpsertOptions{{"empresa_id", "doc_id"}, false, qx::Returning::Minimal}));
        // The key is written out literally to pin the format of docId(): number 12 and zone
        // "terraza" give "12_terraza".
        const Json filas =
            esperar(b_->select(qx::Query("cocina_mesas").eq("doc_id", "12_terraza")));
        const auto mesas = qx::MesaEnCocina::fromRows(filas, true);
        QCOMPARE(mesas.size(), size_t(1));
        // The version is the backend's own for a row written without one.
        QVERIFY(qx::esUuid(mesas[0].version));
        // The generated version cannot be known beforehand, so it is copied from the row read
        // before comparing everything else.
        mesa.version = mesas[0].version;
        QVERIFY(mesas[0] == mesa);
    }

    void cocinaPedidos() {
        // A fallback to "now" would read as this fake moment, far from the row's time.
        qx::FakeClock reloj(QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        // Declared after reloj and therefore destroyed before it, so the clock outlives the object
        // that holds its address.
        qx::Clock::Instalado instalado(&reloj);
        qx::PedidoTPV info;
        info.id = "0d000000-0000-4000-8000-000000000001";
        info.nombre = "Luis";
        info.telefono = "600111222";
        info.hora = QTime(21, 15);
        qx::LineaTPV l;
        l.id = "p";
        l.nombre = "Pizza";
        l.precio = 11.5;
        // Taken from the system clock, not from the fake one, with five seconds of slack here and
        // five more in the upper bound below.
        const QDateTime antes = QDateTime::currentDateTimeUtc().addSecs(-5);
        esperar(b_->insert("cocina_pedidos", Json{{"id", info.id},
                                                  {"empresa_id", kEmpresa},
                                                  {"pedido_info", info.toMap()},
                                                  {"items", Json::array({l.toMap()})},
                                                  {"total", 11.5},
                                                  {"impreso", false}}));
        const qx::PedidoEnCocina p =
            qx::PedidoEnCocina::fromRow(leer("cocina_pedidos", info.id), true);
        QVERIFY(p.pedidoInfo == info);
        QCOMPARE(p.items.size(), size_t(1));
        QVERIFY(p.items[0] == l);
        QCOMPARE(p.total, 11.5);
        // The insert names no kitchen note, so the column has to read as an unset optional.
        QVERIFY(!p.notaCocina);
        QVERIFY2(p.createdAt >= antes && p.createdAt <= QDateTime::currentDateTimeUtc().addSecs(5),
                 qPrintable(p.createdAt.toString(Qt::ISODateWithMs)));
        // The instant is checked above; this checks that it is expressed in local time.
        QCOMPARE(p.createdAt.timeSpec(), Qt::LocalTime);
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include that follows is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRegistrosEnBackend)
#include "test_registros_en_backend.moc"

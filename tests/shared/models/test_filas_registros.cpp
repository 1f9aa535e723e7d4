// What the records of the main tables read from a row that lacks a column, or holds it
// as null: each field's start value, the same whichever way the column is absent, for
// the records and for the lines and modifiers kept inside their rows. Then a client
// written and read back, and the names a wrong value is reported under.

#include "shared/models/apoyo_filas.h"
#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "shared/models/ticket.h"

#include "core/platform/clock.h"

#include <QTest>

using qx::Json;
using namespace qxtest;

namespace {

// The row `registro` reads from `fila`, written back by the record's own writer: every
// field a reader sets shows up in it.
Json leidaYEscrita(const QString &registro, const Json &fila) {
    // Matching by prefix lets "ticket con linea" and similar names use the same record; the part
    // after it only tells porDefecto what to add to the row. A name that matches nothing here is
    // read as a client. Errors thrown by the reader pass through, and errorConNombreDeCampo relies
    // on that.
    if (registro.startsWith(QLatin1String("ticket"))) return qx::Ticket::fromRow(fila).toRow("e");
    if (registro.startsWith(QLatin1String("documento")))
        return qx::Documento::fromRow(fila).toRow("e");
    if (registro.startsWith(QLatin1String("producto")))
        return qx::Producto::fromRow(fila).toRow("e");
    if (registro == QLatin1String("familia")) return qx::Familia::fromRow(fila).toRow("e");
    return qx::Cliente::fromRow(fila).toRow("e");
}

// `escrita` with every column but the id null, and every key of the objects kept in
// `lineas` and `opciones` null.
Json conNulos(Json escrita) {
    // Works on its own copy, and takes its columns from what the writer produced. A column the
    // writer leaves out therefore stays missing instead of becoming null.
    for (auto it = escrita.begin(); it != escrita.end(); ++it) {
        if (it.key() == "id") continue;
        // Filled arrays keep their objects and lose only the values inside, so the defaults of a
        // line or modifier are tested key by key. An empty array falls through and becomes null
        // itself, which must read back as empty.
        if ((it.key() == "lineas" || it.key() == "opciones") && !it->empty()) {
            for (Json &objeto : *it)
                for (auto clave = objeto.begin(); clave != objeto.end(); ++clave) *clave = nullptr;
            continue;
        }
        *it = nullptr;
    }
    return escrita;
}

}  // namespace

// Both data-driven tests go through leidaYEscrita, so a field is judged by what its record writes
// back, not by looking at the member.
class TestFilasRegistros : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other tests; clienteIdaYVuelta converts a date to local time and back.
    void initTestCase() { zonaMadrid(); }

    // One row per field: the record read from `fila` (the id, or the id and one empty
    // line or modifier) writes `esperado` in `columna`; "<falta>" is a column left out.
    void porDefecto_data() {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("columna");
        // The expected value is JSON text, parsed before comparing. That is why texts carry their
        // own quotes: "\"\"" is an empty text, while "null" is a JSON null.
        QTest::addColumn<QString>("esperado");
        const auto fila = [](const char *registro, const char *columna, const char *esperado) {
            // The row is named after both parts, such as "ticket serie", so a failure tells which
            // column broke.
            QTest::addRow("%s %s", registro, columna) << registro << columna << esperado;
        };
        fila("ticket", "numero", "\"\"");
        fila("ticket", "serie", "\"T\"");
        fila("ticket", "numero_correlativo", "0");
        // A ticket without a date takes the current time, here the instant of the fake clock in
        // porDefecto.
        fila("ticket", "fecha_hora", "\"2025-08-01T07:00:00.000Z\"");
        fila("ticket", "lineas", "[]");
        fila("ticket", "metodo_pago", "\"efectivo\"");
        fila("ticket", "total", "0.0");
        fila("ticket", "efectivo_entregado", "0.0");
        fila("ticket", "cambio", "0.0");
        fila("ticket", "estado", "\"cobrado\"");
        fila("ticket", "ticket_rectificado_id", "null");
        fila("ticket", "factura_id", "null");
        // A ticket without a client gets a fixed text, whereas a document without one keeps null.
        fila("ticket", "cliente_id", "\"contado\"");
        fila("ticket", "caja_id", "null");
        fila("ticket", "operador_nombre", "null");
        fila("ticket", "observaciones", "null");
        // The writer omits this column when there is no value, instead of writing null. The marker
        // is a JSON text like any other, so it carries quotes too.
        fila("ticket", "verifactu_huella", "\"<falta>\"");
        fila("ticket", "verifactu_es_primera", "false");
        fila("ticket", "verifactu_estado_envio", "\"pendiente\"");
        fila("ticket", "verifactu_tipo_factura", "\"F2\"");
        fila("ticket", "verifactu_es_rectificativa", "false");
        fila("ticket", "verifactu_bloqueada", "false");
        // An empty line counts as one unit at 21 percent tax, not as zero units. The comparison
        // covers the whole array, so a key added to the written line must be added here as well.
        fila("ticket con linea", "lineas",
             R"([{"productoId":"","nombre":"","precio":0.0,"cantidad":1.0,"iva":21.0,)"
             R"("observacion":null,"opciones":[]}])");
        fila("documento", "tipo", "\"factura\"");
        fila("documento", "numero", "\"\"");
        fila("documento", "serie", "\"F\"");
        fila("documento", "numero_correlativo", "0");
        fila("documento", "fecha", "\"2025-08-01T07:00:00.000Z\"");
        fila("documento", "fecha_vencimiento", "null");
        fila("documento", "cliente_id", "null");
        fila("documento", "cliente_nombre", "\"\"");
        fila("documento", "cliente_nif", "null");
        fila("documento", "lineas", "[]");
        fila("documento", "subtotal", "0.0");
        fila("documento", "total_iva", "0.0");
        fila("documento", "total", "0.0");
        fila("documento", "estado_cobro", "\"pendiente\"");
        fila("documento", "monto_cobrado", "0.0");
        fila("documento", "metodo_cobro", "null");
        fila("documento", "notas", "null");
        fila("documento", "diagnostico", "\"<falta>\"");
        fila("documento", "convertido", "false");
        fila("documento", "documentos_destino", "[]");
        fila("documento", "tipos_destino", "[]");
        fila("documento", "tipo_origen", "null");
        // The start value differs from the ticket's "pendiente" for the same column.
        fila("documento", "verifactu_estado_envio", "\"no_aplica\"");
        // Left out for a document, while a ticket without it writes "F2".
        fila("documento", "verifactu_tipo_factura", "\"<falta>\"");
        fila("documento", "verifactu_bloqueada", "false");
        // A document line has a discount and a unit, which a ticket line lacks. Its unit starts as
        // "ud.", not as the "unidad" of a product.
        fila("documento con linea", "lineas",
             R"([{"productoId":"","nombre":"","descripcion":null,"precio":0.0,"cantidad":1.0,)"
             R"("descuento":0.0,"iva":21.0,"unidad":"ud."}])");
        fila("producto", "nombre", "\"\"");
        fila("producto", "descripcion", "null");
        fila("producto", "precio", "0.0");
        fila("producto", "familia_id", "\"\"");
        fila("producto", "iva", "21.0");
        // A product lacking this column must read as active; false would switch it off.
        fila("producto", "activo", "true");
        fila("producto", "precio_editable", "false");
        fila("producto", "descripcion_editable", "false");
        fila("producto", "unidad_medida", "\"unidad\"");
        fila("producto", "opciones", "[]");
        fila("producto", "tipo", "\"producto\"");
        fila("producto", "control_stock", "false");
        fila("producto", "stock_actual", "0.0");
        fila("producto", "stock_minimo", "0.0");
        fila("producto con opcion", "opciones",
             R"([{"id":"","nombre":"","activaPorDefecto":false,"precioExtra":0.0}])");
        fila("familia", "nombre", "\"\"");
        fila("familia", "color", "\"#6366f1\"");
        fila("familia", "orden", "0");
        fila("familia", "icon_id", "null");
        fila("cliente", "nombre", "\"\"");
        fila("cliente", "telefono1", "null");
        fila("cliente", "activo", "true");
        fila("cliente", "es_proveedor", "false");
        // An empty object, not null.
        fila("cliente", "custom_fields", "{}");
    }
    void porDefecto() {
        QFETCH(QString, registro);
        QFETCH(QString, columna);
        QFETCH(QString, esperado);
        // Stops time at the instant the two date defaults expect; with the real clock they would
        // change on each run.
        qx::FakeClock reloj(QDateTime(QDate(2025, 8, 1), QTime(7, 0), Qt::UTC));
        // Declared after the clock it points to, so it is destroyed first.
        qx::Clock::Instalado instalado(&reloj);
        Json fila{{"id", "x"}};
        // One empty object in the array makes the reader build a line entirely from defaults.
        if (registro.endsWith(QLatin1String("con linea")))
            fila["lineas"] = Json::array({Json::object()});
        if (registro.endsWith(QLatin1String("con opcion")))
            fila["opciones"] = Json::array({Json::object()});
        const std::string c = columna.toStdString();
        // Tells a column left out from one written as null, which indexing alone would not do on a
        // const object.
        const auto valor = [&c](const Json &escrita) {
            return escrita.contains(c) ? escrita[c] : Json("<falta>");
        };
        // Kept because it serves twice: as the first result checked, and as the list of columns
        // that conNulos empties.
        const Json sinColumnas = leidaYEscrita(registro, fila);
        QCOMPARE_JSON(valor(sinColumnas), json(esperado));
        // Null columns read as missing ones.
        QCOMPARE_JSON(valor(leidaYEscrita(registro, conNulos(sinColumnas))), json(esperado));
    }

    // Every column the client's writer fills is read back into its field.
    void clienteIdaYVuelta() {
        qx::Cliente c;
        c.id = "c1";
        c.nombre = "Ana Pérez";
        c.nombreComercial = "Peluquería Ana";
        c.nif = "12345678Z";
        c.email = "ana@example.com";
        c.telefono = "600000000";
        c.telefono2 = "910000000";
        c.direccion = "Calle Mayor 1";
        c.cp = "28001";
        c.poblacion = "Madrid";
        c.provincia = "Madrid";
        c.notas = "Paga al mes";
        // 23:30 UTC on 29 February is 00:30 on 1 March in Madrid, so mixing up local time and UTC
        // would change even the day.
        c.fechaAlta = QDateTime(QDate(2024, 2, 29), QTime(23, 30), Qt::UTC).toLocalTime();
        // This value and the next are the opposite of the defaults, so a column that is not read
        // back shows up as a difference.
        c.activo = false;
        c.esProveedor = true;
        c.camposExtra = Json{{"cumple", "05-03"}};
        Json fila = c.toRow("e1");
        // Set by hand, with the same instant as fechaAlta, so that the reader finds the date
        // there.
        fila["created_at"] = "2024-02-29T23:30:00Z";  // the table's own column
        // Passing through text makes the reader see values as a JSON parser gives them, not as the
        // writer built them.
        const qx::Cliente leido = qx::Cliente::fromRow(Json::parse(fila.dump()));
        QCOMPARE_JSON(leido.toRow("e1"), c.toRow("e1"));
        // Two QDateTime values are equal when they mark the same instant, whatever their zone, so
        // the next line checks separately that the date is local.
        QCOMPARE(leido.fechaAlta, c.fechaAlta);
        QCOMPARE(leido.fechaAlta.timeSpec(), Qt::LocalTime);
    }

    // A wrong value is reported under the field's name, in the key and in the message,
    // whatever its column is called.
    void errorConNombreDeCampo_data() {
        QTest::addColumn<QString>("registro");
        QTest::addColumn<QString>("fila");
        // The name expected in the error. It often differs from the column: "telefono1" is
        // reported as "telefono".
        QTest::addColumn<QString>("clave");
        QTest::newRow("cliente telefono1") << "cliente"
                                           << R"({"id":"c","telefono1":600})"
                                           << "telefono";
        QTest::newRow("cliente custom_fields") << "cliente"
                                               << R"({"id":"c","custom_fields":[]})"
                                               << "camposExtra";
        // The type is right, a text, but it is not a date; that must raise the same kind of error.
        QTest::newRow("cliente created_at") << "cliente"
                                            << R"({"id":"c","created_at":"ayer"})"
                                            << "fechaAlta";
        // The number 1 is not taken for true.
        QTest::newRow("cliente es_proveedor") << "cliente"
                                              << R"({"id":"c","es_proveedor":1})"
                                              << "esProveedor";
        QTest::newRow("documento notas") << "documento"
                                         << R"({"id":"d","notas":1})"
                                         << "observaciones";
        // A text again, but not a value this field accepts.
        QTest::newRow("documento tipo_origen") << "documento"
                                               << R"({"id":"d","tipo_origen":"pedido"})"
                                               << "tipoOrigen";
        QTest::newRow("ticket verifactu_huella") << "ticket"
                                                 << R"({"id":"t","verifactu_huella":1})"
                                                 << "verifactuHuella";
        QTest::newRow("producto familia_id") << "producto"
                                             << R"({"id":"p","familia_id":1})"
                                             << "familiaId";
        // A key inside a line keeps its own name.
        QTest::newRow("linea precio") << "ticket"
                                      << R"({"id":"t","lineas":[{"precio":"1"}]})"
                                      << "precio";
        // The family's reader names its columns.
        QTest::newRow("familia icon_id") << "familia"
                                         << R"({"id":"f","icon_id":1})"
                                         << "icon_id";
    }
    void errorConNombreDeCampo() {
        QFETCH(QString, registro);
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        try {
            leidaYEscrita(registro, json(fila));
            // Reached only when nothing was thrown, that is, when the wrong value was accepted in
            // silence.
            QFAIL("la fila se leyó");
        } catch (const qx::ErrorTipo &e) {
            QCOMPARE(QString::fromStdString(e.clave()), clave);
            // The message must hold the name in single quotes, so that a longer name containing it
            // does not pass. The message itself is printed on failure.
            QVERIFY2(QString::fromUtf8(e.what()).contains("'" + clave + "'"), e.what());
        }
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestFilasRegistros)
#include "test_filas_registros.moc"

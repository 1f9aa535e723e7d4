/*
 * Checks how a sales ticket travels between its database row and its object, and the arithmetic of
 * its lines. Most tests flatten a ticket into one JSON view and compare that, or a single key of
 * it, with the expected JSON. Rows are read leniently where a value is missing or null and
 * strictly where its type is wrong, and separate tables cover each side. The sample tickets come
 * in two kinds, a plain sale without a VeriFactu record and a corrective one with it, and the
 * columns written depend on which it is. Dates rely on the Madrid time zone being set before the
 * first test.
 */
#include "core/platform/clock.h"
#include "shared/models/apoyo_filas.h"
#include "shared/models/ejemplos_registros.h"
#include "shared/models/ticket.h"

#include <QTest>

using qx::Json;
using qx::LineaTicket;
using qx::Ticket;
using namespace qxtest;

namespace {

// Every field of a ticket as JSON, dates as momento() texts.
Json vistaTicket(const Ticket &t) {
    // Lines go through their own toMap, so the view shows them with the same keys and number kinds
    // that a stored row has.
    Json lineas = Json::array();
    for (const auto &l : t.lineas) lineas.push_back(l.toMap());
    // Turns an absent text into JSON null, apart from "". Inside this function the lambda hides
    // the other texto, which is why the state below is written as qx::texto.
    const auto texto = [](const std::optional<std::string> &s) {
        return s ? Json(*s) : Json(nullptr);
    };
    // These keys are what the "campo" column of leerFila refers to. A new ticket member should be
    // added here too, or the comparisons made through this view will not notice it.
    Json vista = {
        {"id", t.id},
        {"numero", t.numero},
        {"serie", t.serie},
        {"numeroCorrelativo", t.numeroCorrelativo},
        {"fechaHora", momento(t.fechaHora)},
        {"lineas", lineas},
        {"metodoPago", t.metodoPago},
        {"total", t.total},
        {"efectivoEntregado", t.efectivoEntregado},
        {"cambio", t.cambio},
        {"estado", qx::texto(t.estado)},
        {"ticketRectificadoId", texto(t.ticketRectificadoId)},
        {"facturaId", texto(t.facturaId)},
        {"clienteId", t.clienteId},
        {"cajaId", texto(t.cajaId)},
        {"camareroId", texto(t.camareroId)},
        {"operadorNombre", texto(t.operadorNombre)},
        {"observaciones", texto(t.observaciones)},
    };
    // The record's keys are merged into the same flat object, so a test can ask for
    // "verifactuEstadoEnvio" as for any key of the ticket.
    vista.update(vistaVerifactu(t.verifactu));
    return vista;
}

// The base that leerFila applies its changes to. With so little in it, the members not mentioned
// by a row of that table show their defaults.
const Json kFilaMinimaTicket = {{"id", "t1"}, {"empresa_id", "e1"}};

// Joins the keys in the order in which the row yields them, so columnas checks the order of the
// columns as well as which ones are there.
std::string clavesTicket(const Json &fila) {
    std::string c;
    for (const auto &[k, v] : fila.items()) c += (c.empty() ? "" : " ") + k;
    return c;
}

}  // namespace

class TestTicket : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this once before the other slots. The expected local times depend on it: 22:30
    // UTC on 31 December is 23:30 in Madrid, and in another zone the comparison would fail.
    void initTestCase() { zonaMadrid(); }

    void leerFila_data() {
        // The changes are a JSON object applied to the minimal row, and the expected value is JSON
        // text too, so an expected text carries its own quotes: "\"T\"" is a text and "null" is a
        // null.
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("esperado");
        // Together with the next row this shows that a missing key and a null one give the same
        // default.
        QTest::newRow("sin serie") << "{}"
                                   << "serie"
                                   << "\"T\"";
        QTest::newRow("serie nula") << "{\"serie\":null}"
                                    << "serie"
                                    << "\"T\"";
        QTest::newRow("correlativo nulo") << "{\"numero_correlativo\":null}"
                                          << "numeroCorrelativo"
                                          << "0";
        // A ticket without a customer is given the fixed id "contado", not an empty or null one,
        // so clienteId holds a value after reading.
        QTest::newRow("cliente nulo") << "{\"cliente_id\":null}"
                                      << "clienteId"
                                      << "\"contado\"";
        QTest::newRow("sin cliente") << "{}"
                                     << "clienteId"
                                     << "\"contado\"";
        QTest::newRow("metodo nulo") << "{\"metodo_pago\":null}"
                                     << "metodoPago"
                                     << "\"efectivo\"";
        QTest::newRow("estado nulo") << "{\"estado\":null}"
                                     << "estado"
                                     << "\"cobrado\"";
        QTest::newRow("anulado se lee") << "{\"estado\":\"anulado\"}"
                                        << "estado"
                                        << "\"anulado\"";
        // Amounts accept a JSON integer and become reals, so -12 gives -12.0. The sign is kept, as
        // a corrective ticket needs.
        QTest::newRow("total entero") << "{\"total\":-12}"
                                      << "total"
                                      << "-12.0";
        QTest::newRow("cambio nulo") << "{\"cambio\":null}"
                                     << "cambio"
                                     << "0.0";
        QTest::newRow("entregado") << "{\"efectivo_entregado\":20}"
                                   << "efectivoEntregado"
                                   << "20.0";
        // Unlike clienteId, this member is optional: null stays null and no default is put in its
        // place.
        QTest::newRow("caja nula") << "{\"caja_id\":null}"
                                   << "cajaId"
                                   << "null";
        QTest::newRow("rectificado") << "{\"ticket_rectificado_id\":\"t0\"}"
                                     << "ticketRectificadoId"
                                     << "\"t0\"";
        // A row whose state column is empty reads as pending; the map form has none.
        QTest::newRow("estado envio nulo") << "{\"verifactu_estado_envio\":null}"
                                           << "verifactuEstadoEnvio"
                                           << "\"pendiente\"";
        QTest::newRow("sin columnas verifactu") << "{}"
                                                << "verifactuEstadoEnvio"
                                                << "\"pendiente\"";
        QTest::newRow("tipo factura nulo") << "{\"verifactu_tipo_factura\":null}"
                                           << "verifactuTipoFactura"
                                           << "\"F2\"";
        QTest::newRow("primera nula") << "{\"verifactu_es_primera\":null}"
                                      << "verifactuEsPrimera"
                                      << "false";
        QTest::newRow("bloqueada nula") << "{\"verifactu_bloqueada\":null}"
                                        << "verifactuBloqueada"
                                        << "false";
        QTest::newRow("rectificativa") << "{\"verifactu_es_rectificativa\":true}"
                                       << "verifactuEsRectificativa"
                                       << "true";
        // 23:30 on 31 December in Madrid is 22:30 UTC: read back on the same day.
        QTest::newRow("nochevieja") << "{\"fecha_hora\":\"2025-12-31T22:30:00.000Z\"}"
                                    << "fechaHora"
                                    << "\"2025-12-31T23:30:00.000 local\"";
        // The generation date of the record is held in UTC, not in local time like fechaHora:
        // 23:30 at +01:00 becomes 22:30 and the text ends in "utc" instead of "local".
        QTest::newRow("generacion utc")
            << "{\"verifactu_fecha_hora_gen\":\"2025-12-31T23:30:00+01:00\"}"
            << "verifactuFechaHoraGen"
            << "\"2025-12-31T22:30:00.000Z utc\"";
        QTest::newRow("lineas nulas") << "{\"lineas\":null}"
                                      << "lineas"
                                      << "[]";
        // A line without quantity, VAT, note or options takes 1, 21, null and an empty list, while
        // the integer price 1 becomes 1.0.
        QTest::newRow("linea sin cantidad iva ni opciones")
            << "{\"lineas\":[{\"productoId\":\"p\",\"nombre\":\"Agua\",\"precio\":1}]}"
            << "lineas"
            << "[{\"productoId\":\"p\",\"nombre\":\"Agua\",\"precio\":1.0,\"cantidad\":1.0,\"iva\":"
               "21.0,"
               "\"observacion\":null,\"opciones\":[]}]";
        // Options that are not texts are turned into texts instead of being refused: 5 gives "5"
        // and true gives "true". The same line shows the defaults for a missing product, name and
        // price.
        QTest::newRow("opciones no textuales")
            << "{\"lineas\":[{\"opciones\":[\"Hielo\",5,2.5,true]}]}"
            << "lineas"
            << "[{\"productoId\":\"\",\"nombre\":\"\",\"precio\":0.0,"
               "\"cantidad\":1.0,\"iva\":21.0,\"observacion\":null,"
               "\"opciones\":[\"Hielo\",\"5\",\"2.5\",\"true\"]}]";
        QTest::newRow("camarero no viene en la fila") << "{}"
                                                      << "camareroId"
                                                      << "null";
    }
    void leerFila() {
        QFETCH(QString, cambios);
        QFETCH(QString, campo);
        QFETCH(QString, esperado);
        const Ticket t = Ticket::fromRow(conCambios(kFilaMinimaTicket, cambios));
        QCOMPARE(QString::fromStdString(t.id), QStringLiteral("t1"));
        // Compares just the key under test; the other members are left to the remaining rows.
        QCOMPARE_JSON(vistaTicket(t)[campo.toStdString()], json(esperado));
    }

    // A new ticket has no submission state until there is a record; a ticket, new or
    // read from a row without a date, is dated now, from the program's clock.
    void nuevoSinRegistro() {
        // The clock has to be in place before either ticket is made, because both take their date
        // from it at that moment.
        qx::FakeClock reloj(QDateTime(QDate(2025, 8, 1), QTime(7, 0), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        const Ticket t;
        QCOMPARE_JSON(vistaTicket(t)["verifactuEstadoEnvio"], nullptr);
        QCOMPARE_JSON(vistaTicket(t)["verifactuTipoFactura"], "F2");
        const Ticket leido = Ticket::fromRow(json("{\"id\":\"x\"}"));
        for (const QDateTime &fecha : {t.fechaHora, leido.fechaHora}) {
            // QDateTime compares instants, so a date in UTC would also pass this line. The next
            // one checks separately that the date is expressed in local time, 09:00 in Madrid for
            // this clock.
            QCOMPARE(fecha, reloj.now());
            QCOMPARE(fecha.timeSpec(), Qt::LocalTime);
        }
    }

    void filaErronea_data() {
        // The expected key is the member's name, not the column's: a wrong numero_correlativo is
        // reported as "numeroCorrelativo".
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        // The id is the one value here that is refused for being missing; the other rows fail
        // because of a value that is present.
        QTest::newRow("sin id") << "{\"numero\":\"T2025/0001\"}"
                                << "id";
        QTest::newRow("total texto") << "{\"id\":\"t\",\"total\":\"6,25\"}"
                                     << "total";
        // Refused although 42.0 is a whole number: the correlative must be a JSON integer.
        QTest::newRow("correlativo real") << "{\"id\":\"t\",\"numero_correlativo\":42.0}"
                                          << "numeroCorrelativo";
        QTest::newRow("fecha no valida") << "{\"id\":\"t\",\"fecha_hora\":\"ayer\"}"
                                         << "fechaHora";
        QTest::newRow("bloqueada texto") << "{\"id\":\"t\",\"verifactu_bloqueada\":\"true\"}"
                                         << "verifactuBloqueada";
        QTest::newRow("linea no objeto") << "{\"id\":\"t\",\"lineas\":[[1]]}"
                                         << "lineas";
        // A fault inside a line is reported by the line's own key, while a line that is not an
        // object, as above, is reported as "lineas".
        QTest::newRow("cantidad texto") << "{\"id\":\"t\",\"lineas\":[{\"cantidad\":\"2\"}]}"
                                        << "cantidad";
        // The contents of the options are converted leniently, but the container must be a list.
        QTest::newRow("opciones objeto") << "{\"id\":\"t\",\"lineas\":[{\"opciones\":{}}]}"
                                         << "opciones";
        // A number is not taken as "no customer": 0 is refused, where null would give "contado".
        QTest::newRow("cliente numero") << "{\"id\":\"t\",\"cliente_id\":0}"
                                        << "clienteId";
        // A state is one of its texts, exactly; anything else is not silently charged.
        QTest::newRow("estado desconocido") << "{\"id\":\"t\",\"estado\":\"vendido\"}"
                                            << "estado";
        QTest::newRow("estado en mayusculas") << "{\"id\":\"t\",\"estado\":\"Cobrado\"}"
                                              << "estado";
        QTest::newRow("estado numero") << "{\"id\":\"t\",\"estado\":1}"
                                       << "estado";
        QTest::newRow("envio desconocido")
            << "{\"id\":\"t\",\"verifactu_estado_envio\":\"enviada\"}"
            << "verifactuEstadoEnvio";
    }
    void filaErronea() {
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        QCOMPARE(claveRechazada([&] { Ticket::fromRow(json(fila)); }), clave);
    }

    // Columns in order; the VeriFactu columns marked "only when set" appear only with
    // a value; the waiter id never does.
    void columnas_data() {
        QTest::addColumn<bool>("conRegistro");
        QTest::addColumn<QString>("esperadas");
        // Each placeholder stands for a group of columns that may be absent. The groups start with
        // their own space, so an empty one leaves no double space behind. Without a record the row
        // has 22 columns; with it, 2, 3 and 2 more make 29.
        const QString base = "id empresa_id caja_id numero serie numero_correlativo fecha_hora "
                             "lineas metodo_pago total "
                             "efectivo_entregado cambio estado ticket_rectificado_id factura_id "
                             "cliente_id operador_nombre "
                             "observaciones%1 verifactu_es_primera%2 verifactu_tipo_factura "
                             "verifactu_es_rectificativa "
                             "verifactu_bloqueada%3";
        QTest::newRow("sin registro") << false << base.arg("", "", "");
        QTest::newRow("con registro")
            << true
            << base.arg(" verifactu_huella verifactu_huella_anterior",
                        " verifactu_fecha_hora_gen verifactu_huso_horario verifactu_estado_envio",
                        " verifactu_csv_aeat verifactu_error_envio");
    }
    void columnas() {
        QFETCH(bool, conRegistro);
        QFETCH(QString, esperadas);
        Ticket t = conRegistro ? ticketRectificativo() : ticketVenta();
        // Set on purpose: with no waiter in the ticket, the absence of the column would prove
        // nothing.
        t.camareroId = "w1";
        QCOMPARE(QString::fromStdString(clavesTicket(t.toRow("e1"))), esperadas);
    }

    void valoresFila() {
        const Json fila = ticketVenta().toRow("e1");
        // The sale date is written in UTC with its milliseconds, so it falls at 22:30 although the
        // sale was at 23:30 in Madrid.
        QCOMPARE_JSON(fila["fecha_hora"], "2025-12-31T22:30:00.250Z");
        QCOMPARE_JSON(fila["verifactu_tipo_factura"], "F2");
        QCOMPARE_JSON(fila["cliente_id"], "contado");
        // Empty optional columns of the ticket itself are written as null, not left out. Leaving
        // the key out is reserved for part of the VeriFactu columns.
        QCOMPARE_JSON(fila["factura_id"], nullptr);
        QCOMPARE_JSON(fila["observaciones"], nullptr);
        QCOMPARE_JSON(fila["numero_correlativo"], 42);
        // Checks the kind of JSON number and not just its value: amounts are written as reals even
        // when they are whole.
        QVERIFY(fila["efectivo_entregado"].is_number_float());
        QCOMPARE_JSON(
            fila["lineas"][0],
            json("{\"productoId\":\"p-cafe_1735689600000\",\"nombre\":\"Café con leche\","
                 "\"precio\":1.6,\"cantidad\":2.0,\"iva\":10.0,\"observacion\":\"Sin azúcar\","
                 "\"opciones\":[\"Leche de avena\",\"Doble\"]}"));
        QCOMPARE_JSON(fila["lineas"][1]["observacion"], nullptr);
        const Json rect = ticketRectificativo().toRow("e1");
        // "Set" means having a value, and an empty text is one: the column is written with ""
        // instead of being left out.
        QCOMPARE_JSON(rect["verifactu_error_envio"], "");
        QCOMPARE_JSON(rect["verifactu_fecha_hora_gen"], "2025-12-31T22:30:01.000Z");
    }

    // Round trips through the row's JSON text. A ticket without a record comes back
    // "pendiente", as every reader of the rows takes it.
    void idaYVuelta_data() {
        QTest::addColumn<bool>("conRegistro");
        QTest::newRow("rectificativo con registro") << true;
        QTest::newRow("venta sin registro") << false;
    }
    void idaYVuelta() {
        QFETCH(bool, conRegistro);
        Ticket t = conRegistro ? ticketRectificativo() : ticketVenta();
        // Dumping and parsing forces the row through real text, so a number or date that lives in
        // memory but does not survive as JSON is caught.
        const Ticket leido = Ticket::fromRow(Json::parse(t.toRow("e1").dump()));
        // A plain sale writes no state column and is read back as pendiente, so the expected
        // ticket is adjusted. This has to come after toRow; done earlier, the row would carry the
        // state and the reader's default would go untested.
        if (!conRegistro) t.verifactu.estadoEnvio = qx::EstadoEnvio::pendiente;
        // The view goes first because it compares named values; the equality below then covers
        // whatever the view does not show.
        QCOMPARE_JSON(vistaTicket(leido), vistaTicket(t));
        QVERIFY(leido == t);
    }

    void importesLinea_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("cuota");
        // The price includes VAT: 12.10 x 2 = 24.20, and 24.20 / 1.21 gives a base of 20.00 and a
        // quota of 4.20.
        QTest::newRow("iva 21") << 12.10 << 2.0 << 21.0 << 20.0 << 4.20;
        QTest::newRow("iva 0") << 3.33 << 3.0 << 0.0 << 9.99 << 0.0;
        QTest::newRow("rectificativa") << -12.10 << 2.0 << 21.0 << -20.0 << -4.20;
        // A quantity may be a fraction: 4.00 x 0.25 = 1.00, whose base is 1 / 1.1 = 0.909090...
        // Neither part is rounded to cents.
        QTest::newRow("peso") << 4.0 << 0.25 << 10.0 << 1.0 / 1.1 << 1.0 - 1.0 / 1.1;
    }
    void importesLinea() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, iva);
        QFETCH(double, base);
        QFETCH(double, cuota);
        LineaTicket l;
        l.precio = precio;
        l.cantidad = cantidad;
        l.iva = iva;
        // A tolerance is needed because amounts such as 12.10 have no exact binary form. At 1e-9
        // it is still far too tight to let a result rounded to cents pass in the weight row.
        QVERIFY(qAbs(l.baseImponible() - base) < 1e-9);
        QVERIFY(qAbs(l.cuotaIva() - cuota) < 1e-9);
        // Base and quota must add up to what the customer pays, whatever the split between them.
        QCOMPARE(l.baseImponible() + l.cuotaIva(), precio * cantidad);
    }

    // Attaching a record: the record given is the ticket's, whatever it held before,
    // with its submission state pendiente and locked; nothing else of the ticket moves.
    void copyWith() {
        Ticket t = ticketVenta();
        // Old values that the new record does not bring. The previous hash and the CSV are left
        // unset in r, so if the copy merged the two records instead of replacing one, "PREV" and
        // "CSV" would remain.
        t.verifactu.huella = "VIEJA";
        t.verifactu.huellaAnterior = "PREV";
        t.verifactu.csvAeat = "CSV";
        qx::RegistroVerifactu r;
        r.huella = "H";
        r.fechaHoraGen = QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
        r.husoHorario = "+02:00";
        r.tipoFactura = "R5";
        r.esRectificativa = true;
        // A state other than pendiente, so that the reset made by copyWith can be seen.
        r.estadoEnvio = qx::EstadoEnvio::rechazada;
        const Ticket c = t.copyWith(r);
        qx::RegistroVerifactu esperado = r;
        esperado.estadoEnvio = qx::EstadoEnvio::pendiente;
        esperado.bloqueada = true;
        QVERIFY(c.verifactu == esperado);
        // Puts the old record back into the copy; what is left must equal the original ticket,
        // which shows that nothing outside the record changed.
        Ticket sinRegistro = c;
        sinRegistro.verifactu = t.verifactu;
        QCOMPARE_JSON(vistaTicket(sinRegistro), vistaTicket(t));
    }

    void listaSaltaFilasMalas() {
        // Must be registered before the call that warns. It also makes the warning compulsory:
        // QTest fails the test if no message matches the table, the id and the key.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^Fila descartada de .*tickets.*id b.*'fechaHora'"));
        const auto tickets = Ticket::fromRows(
            json("[{\"id\":\"a\"},{\"id\":\"b\",\"fecha_hora\":\"x\"},{\"id\":\"c\"}]"));
        // Only the bad row is lost: "b" goes and "c" moves up to index 1, so reading goes on after
        // the failure and keeps the order.
        QCOMPARE(tickets.size(), size_t(2));
        QCOMPARE(QString::fromStdString(tickets[1].id), QStringLiteral("c"));
    }
};

QTEST_GUILESS_MAIN(TestTicket)
#include "test_ticket.moc"

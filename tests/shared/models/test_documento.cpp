/*
 * Tests how a document is read from a database row, written back to one, totalled, converted and
 * numbered. Most tests are table-driven: a data slot lists inputs as JSON text, and its partner
 * builds the document and compares it through vistaDocumento, which flattens it to JSON so that
 * one comparison serves fields of different types. Writing is checked on the column list and on
 * single values, then joined with reading in a round trip. The date expectations depend on the
 * local zone set up in initTestCase and, where "now" matters, on a fake clock installed for the
 * length of the test.
 */
#include "core/platform/clock.h"
#include "shared/models/apoyo_filas.h"
#include "shared/models/documento.h"
#include "shared/models/ejemplos_registros.h"
#include "shared/models/numeracion.h"

#include <QTest>

using qx::Documento;
using qx::Json;
using qx::LineaDocumento;
using qx::TipoDocumento;
using namespace qxtest;

namespace {

// Every field of a document as JSON, dates as momento() texts: what a row was read as.
Json vistaDocumento(const Documento &d) {
    Json lineas = Json::array();
    for (const auto &l : d.lineas) lineas.push_back(l.toMap());
    // Keeps an absent text (null) distinct from an empty one (""). This local name hides the
    // library's function of the same name, which is why the collection state further down has to
    // be written as qx::texto.
    const auto texto = [](const std::optional<std::string> &t) {
        return t ? Json(*t) : Json(nullptr);
    };
    // The keys here are the names that the "campo" column of leerFila_data refers to, so renaming
    // one means changing those rows too.
    Json vista = {
        {"id", d.id},
        {"tipo", qx::TipoDocumentoExt::nombre(d.tipo)},
        {"numero", d.numero},
        {"serie", d.serie},
        {"numeroCorrelativo", d.numeroCorrelativo},
        {"fecha", momento(d.fecha)},
        {"fechaVencimiento", momento(d.fechaVencimiento)},
        {"clienteId", d.clienteId},
        {"clienteNombre", d.clienteNombre},
        {"clienteNombreComercial", texto(d.clienteNombreComercial)},
        {"clienteNif", texto(d.clienteNif)},
        {"lineas", lineas},
        {"subtotal", d.subtotal},
        {"totalIva", d.totalIva},
        {"total", d.total},
        {"convertido", d.convertido},
        {"documentoOrigenId", texto(d.documentoOrigenId)},
        {"tipoOrigen",
         d.tipoOrigen ? Json(qx::TipoDocumentoExt::nombre(*d.tipoOrigen)) : Json(nullptr)},
        {"documentosDestino", d.documentosDestino},
        {"tiposDestino", d.tiposDestino},
        {"observaciones", texto(d.observaciones)},
        {"condiciones", texto(d.condiciones)},
        {"diagnostico", texto(d.diagnostico)},
        {"estadoCobro", qx::texto(d.estadoCobro)},
        {"montoCobrado", d.montoCobrado},
        {"fechaCobro", momento(d.fechaCobro)},
        {"metodoCobro", texto(d.metodoCobro)},
    };
    // Merges the verifactu fields into the same flat object, so they can be looked up by name like
    // the others. A key already present would be overwritten, so the two sets of names must stay
    // distinct.
    vista.update(vistaVerifactu(d.verifactu));
    return vista;
}

// The base row that leerFila applies its changes to. It carries an id because a row without one is
// rejected, as filaErronea shows.
const Json kFilaMinima = {{"id", "d1"}, {"empresa_id", "e1"}};

// Returns the keys in the object's own iteration order, without sorting. The columnas test
// compares that order with a list that is not alphabetical, so it relies on Json keeping insertion
// order.
std::vector<std::string> claves(const Json &fila) {
    std::vector<std::string> c;
    for (const auto &[k, v] : fila.items()) c.push_back(k);
    return c;
}

}  // namespace

// Qt Test runs the private slots in declaration order and calls a slot once for each row added by
// the slot of the same name ending in _data. Renaming one of a pair without the other breaks that
// link.
class TestDocumento : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once before the other slots. The local times and years expected below are
    // Madrid's, one hour ahead of UTC in winter and two in summer, so they would not hold in
    // another zone.
    void initTestCase() { zonaMadrid(); }

    // A row read as a document: defaults of missing and null columns, renamed
    // columns, numbers and dates.
    void leerFila_data() {
        // "cambios" uses column names (cliente_id), while "campo" uses the keys of vistaDocumento
        // (clienteId). "esperado" is JSON text, so a string needs its own escaped quotes and null
        // can be told from "".
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("sin tipo") << "{}"
                                  << "tipo"
                                  << "\"factura\"";
        QTest::newRow("tipo nulo") << "{\"tipo\":null}"
                                   << "tipo"
                                   << "\"factura\"";
        // An unknown type falls back to factura instead of failing. The origin type is stricter:
        // filaErronea expects the same text "pedido" to be rejected there.
        QTest::newRow("tipo desconocido") << "{\"tipo\":\"pedido\"}"
                                          << "tipo"
                                          << "\"factura\"";
        QTest::newRow("tipo por mayusculas no vale") << "{\"tipo\":\"Albaran\"}"
                                                     << "tipo"
                                                     << "\"factura\"";
        QTest::newRow("tipo informe") << "{\"tipo\":\"informeTecnico\"}"
                                      << "tipo"
                                      << "\"informeTecnico\"";
        QTest::newRow("sin serie") << "{}"
                                   << "serie"
                                   << "\"F\"";
        QTest::newRow("serie nula") << "{\"serie\":null}"
                                    << "serie"
                                    << "\"F\"";
        // Only a missing or null series takes the default "F"; an empty text is a value of its own
        // and must not be replaced.
        QTest::newRow("serie vacia se respeta") << "{\"serie\":\"\"}"
                                                << "serie"
                                                << "\"\"";
        QTest::newRow("sin numero") << "{}"
                                    << "numero"
                                    << "\"\"";
        QTest::newRow("correlativo nulo") << "{\"numero_correlativo\":null}"
                                          << "numeroCorrelativo"
                                          << "0";
        QTest::newRow("correlativo grande") << "{\"numero_correlativo\":20731}"
                                            << "numeroCorrelativo"
                                            << "20731";
        QTest::newRow("cliente nulo") << "{\"cliente_id\":null}"
                                      << "clienteId"
                                      << "\"\"";
        QTest::newRow("cliente") << "{\"cliente_id\":\"c1\"}"
                                 << "clienteId"
                                 << "\"c1\"";
        // A null client name becomes an empty text, while a null tax number in the next row stays
        // null: the first field is a plain string and the second an optional one.
        QTest::newRow("nombre cliente nulo") << "{\"cliente_nombre\":null}"
                                             << "clienteNombre"
                                             << "\"\"";
        QTest::newRow("nif nulo") << "{\"cliente_nif\":null}"
                                  << "clienteNif"
                                  << "null";
        // The column and the field have different names: notas in the row is observaciones in the
        // document. The valoresFila test checks the same pairing when writing.
        QTest::newRow("notas son observaciones") << "{\"notas\":\"Ojo\"}"
                                                 << "observaciones"
                                                 << "\"Ojo\"";
        QTest::newRow("sin notas") << "{}"
                                   << "observaciones"
                                   << "null";
        // A whole number is accepted for an amount and read as a real. The reverse is not allowed:
        // filaErronea rejects 7.0 for the integer numero_correlativo.
        QTest::newRow("total entero") << "{\"total\":10}"
                                      << "total"
                                      << "10.0";
        QTest::newRow("total nulo") << "{\"total\":null}"
                                    << "total"
                                    << "0.0";
        QTest::newRow("total iva") << "{\"total_iva\":2.1}"
                                   << "totalIva"
                                   << "2.1";
        QTest::newRow("monto nulo") << "{\"monto_cobrado\":null}"
                                    << "montoCobrado"
                                    << "0.0";
        QTest::newRow("convertido nulo") << "{\"convertido\":null}"
                                         << "convertido"
                                         << "false";
        QTest::newRow("estado cobro nulo") << "{\"estado_cobro\":null}"
                                           << "estadoCobro"
                                           << "\"pendiente\"";
        // Both columns are present to show that the collection state comes from estado_cobro and
        // is not affected by estado.
        QTest::newRow("estado no se lee") << "{\"estado\":\"emitido\",\"estado_cobro\":\"cobrado\"}"
                                          << "estadoCobro"
                                          << "\"cobrado\"";
        QTest::newRow("destinos nulos") << "{\"documentos_destino\":null}"
                                        << "documentosDestino"
                                        << "[]";
        QTest::newRow("tipos destino") << "{\"tipos_destino\":[\"albaran\"]}"
                                       << "tiposDestino"
                                       << "[\"albaran\"]";
        QTest::newRow("sin tipo origen") << "{}"
                                         << "tipoOrigen"
                                         << "null";
        // For the origin type, null means "no origin", the same as a missing column. It does not
        // fall back to factura as a null tipo does.
        QTest::newRow("tipo origen nulo") << "{\"tipo_origen\":null}"
                                          << "tipoOrigen"
                                          << "null";
        QTest::newRow("tipo origen") << "{\"tipo_origen\":\"proforma\"}"
                                     << "tipoOrigen"
                                     << "\"proforma\"";
        QTest::newRow("sin lineas") << "{\"lineas\":null}"
                                    << "lineas"
                                    << "[]";
        // A line has defaults of its own: quantity 1, VAT 21, unit "ud." and no discount. A
        // quantity defaulting to 0 would turn the line's amount into 0.
        QTest::newRow("linea sin cantidad iva ni unidad")
            << "{\"lineas\":[{\"nombre\":\"x\",\"precio\":5}]}"
            << "lineas"
            << "[{\"productoId\":\"\",\"nombre\":\"x\",\"descripcion\":null,\"precio\":5.0,"
               "\"cantidad\":1.0,\"descuento\":0.0,\"iva\":21.0,\"unidad\":\"ud.\"}]";
        // Columns present with null must give the same defaults as absent ones, so a reader that
        // only checks whether the key exists would fail here.
        QTest::newRow("linea con nulos")
            << "{\"lineas\":[{\"cantidad\":null,\"iva\":null,\"unidad\":null}]}"
            << "lineas"
            << "[{\"productoId\":\"\",\"nombre\":\"\",\"descripcion\":null,"
               "\"precio\":0.0,\"cantidad\":1.0,\"descuento\":0.0,"
               "\"iva\":21.0,\"unidad\":\"ud.\"}]";
        QTest::newRow("estado envio nulo") << "{\"verifactu_estado_envio\":null}"
                                           << "verifactuEstadoEnvio"
                                           << "\"no_aplica\"";
        QTest::newRow("bloqueada") << "{\"verifactu_bloqueada\":true}"
                                   << "verifactuBloqueada"
                                   << "true";
        // Stored instants come back in local time: 00:30 on 1 January stays there.
        QTest::newRow("fecha a fin de año") << "{\"fecha\":\"2024-12-31T23:30:00.000Z\"}"
                                            << "fecha"
                                            << "\"2025-01-01T00:30:00.000 local\"";
        // An offset written as +00:00 must be read like Z. In July Madrid is two hours ahead, so
        // 08:00 becomes 10:00.
        QTest::newRow("fecha con desfase de postgres")
            << "{\"fecha\":\"2025-07-01T08:00:00+00:00\"}"
            << "fecha"
            << "\"2025-07-01T10:00:00.000 local\"";
        // "nada" is what momento() gives for a date that is not set. An absent due date stays
        // unset, whereas an absent document date is filled in from the clock (see
        // fechaPorDefecto).
        QTest::newRow("vencimiento nulo") << "{\"fecha_vencimiento\":null}"
                                          << "fechaVencimiento"
                                          << "\"nada\"";
        // This falls just after the spring clock change, which happens at 01:00 UTC on that day.
        // 01:30 UTC is therefore 03:30 local; adding the winter offset would give 02:30, a local
        // time that does not exist that day.
        QTest::newRow("cobro local") << "{\"fecha_cobro\":\"2025-03-30T01:30:00Z\"}"
                                     << "fechaCobro"
                                     << "\"2025-03-30T03:30:00.000 local\"";
        // The generation time is kept as stored.
        QTest::newRow("generacion en utc")
            << "{\"verifactu_fecha_hora_gen\":\"2025-01-01T00:30:00+01:00\"}"
            << "verifactuFechaHoraGen"
            << "\"2024-12-31T23:30:00.000Z utc\"";
        // With no offset in the text, the time is taken as local and its digits stay the same. The
        // row before has an offset, so it is turned into UTC: 00:30 less one hour is 23:30 on the
        // previous day.
        QTest::newRow("generacion sin zona")
            << "{\"verifactu_fecha_hora_gen\":\"2025-01-01T00:30:00\"}"
            << "verifactuFechaHoraGen"
            << "\"2025-01-01T00:30:00.000 local\"";
    }
    // Applies one set of changes to the minimal row, reads it and looks at a single field. The id
    // is checked each time to show that the rest of the row is still read.
    void leerFila() {
        QFETCH(QString, cambios);
        QFETCH(QString, campo);
        QFETCH(QString, esperado);
        const Documento d = Documento::fromRow(conCambios(kFilaMinima, cambios));
        QCOMPARE(QString::fromStdString(d.id), QStringLiteral("d1"));
        // "campo" has to be a key that vistaDocumento produces: operator[] on a non-const Json
        // gives null for an absent key, which a row expecting null could not tell from a real
        // null.
        QCOMPARE_JSON(vistaDocumento(d)[campo.toStdString()], json(esperado));
    }

    // A row that cannot be a document names the column's field; one record on its own
    // is not guessed at.
    void filaErronea_data() {
        // "clave" is the field name expected in the rejection, in the document's spelling
        // (numeroCorrelativo) and not the column's (numero_correlativo).
        QTest::addColumn<QString>("fila");
        QTest::addColumn<QString>("clave");
        // The id is the one column here whose absence is an error; the others tested in leerFila
        // have a default or stay empty.
        QTest::newRow("sin id") << "{\"numero\":\"F2025/0001\"}"
                                << "id";
        QTest::newRow("id numerico") << "{\"id\":7}"
                                     << "id";
        // The value is whole, but its JSON type is real, and the counter accepts integers only.
        // Neither this nor the text "7" in the next row is converted.
        QTest::newRow("correlativo real") << "{\"id\":\"d\",\"numero_correlativo\":7.0}"
                                          << "numeroCorrelativo";
        QTest::newRow("correlativo texto") << "{\"id\":\"d\",\"numero_correlativo\":\"7\"}"
                                           << "numeroCorrelativo";
        QTest::newRow("total texto") << "{\"id\":\"d\",\"total\":\"10\"}"
                                     << "total";
        QTest::newRow("convertido numero") << "{\"id\":\"d\",\"convertido\":1}"
                                           << "convertido";
        QTest::newRow("tipo numero") << "{\"id\":\"d\",\"tipo\":1}"
                                     << "tipo";
        QTest::newRow("tipo origen desconocido") << "{\"id\":\"d\",\"tipo_origen\":\"pedido\"}"
                                                 << "tipoOrigen";
        QTest::newRow("fecha no valida") << "{\"id\":\"d\",\"fecha\":\"31/12/2024\"}"
                                         << "fecha";
        // Dates are accepted as ISO text only, so a bare number is rejected and not taken as a
        // timestamp.
        QTest::newRow("fecha numero") << "{\"id\":\"d\",\"fecha\":1735689600}"
                                      << "fecha";
        QTest::newRow("lineas objeto") << "{\"id\":\"d\",\"lineas\":{}}"
                                       << "lineas";
        QTest::newRow("linea texto") << "{\"id\":\"d\",\"lineas\":[\"x\"]}"
                                     << "lineas";
        // An error inside a line names the line's own field, precio. When the element is not an
        // object at all, as in the row "linea texto", there is no such field and the list's name,
        // lineas, is reported.
        QTest::newRow("precio texto") << "{\"id\":\"d\",\"lineas\":[{\"precio\":\"5\"}]}"
                                      << "precio";
        QTest::newRow("destino numero") << "{\"id\":\"d\",\"documentos_destino\":[1]}"
                                        << "documentosDestino";
        QTest::newRow("cobro desconocido") << "{\"id\":\"d\",\"estado_cobro\":\"abonado\"}"
                                           << "estadoCobro";
        // "rectificado" is a valid state of a ticket but not of a collection, so the two
        // enumerations must not share one table of texts.
        QTest::newRow("cobro de ticket") << "{\"id\":\"d\",\"estado_cobro\":\"rectificado\"}"
                                         << "estadoCobro";
        // The stored text is "no_aplica"; the name of the enumerator in the code is not accepted
        // in its place.
        QTest::newRow("envio de otro nombre")
            << "{\"id\":\"d\",\"verifactu_estado_envio\":\"noAplica\"}"
            << "verifactuEstadoEnvio";
        // The row as a whole has the wrong type, so there is no field to name and the key is
        // empty.
        QTest::newRow("no es objeto") << "[]"
                                      << "";
    }
    void filaErronea() {
        QFETCH(QString, fila);
        QFETCH(QString, clave);
        QCOMPARE(claveRechazada([&] { Documento::fromRow(json(fila)); }), clave);
    }

    // A document without a date is dated now, from the program's clock.
    void fechaPorDefecto() {
        // The clock is declared before the object that installs it, so it is destroyed after it.
        // Swapping the two lines would leave the installed pointer aimed at a destroyed clock for
        // a moment at the end of the test.
        qx::FakeClock reloj(QDateTime(QDate(2025, 5, 4), QTime(3, 2, 1), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        const Documento d = Documento::fromRow(json("{\"id\":\"x\"}"));
        QCOMPARE(d.fecha, reloj.now());
        // Comparing two QDateTime values compares the instants, whatever their zones, so the line
        // above would also pass for a UTC date. That the date is held in local time needs this
        // separate check.
        QCOMPARE(d.fecha.timeSpec(), Qt::LocalTime);
        // A document built directly takes its date from the same clock as one read from a row.
        QCOMPARE(Documento().fecha, reloj.now());
    }

    // The columns written and their order; "only when set" columns appear for any
    // value, an empty text included, and never for none.
    void columnas_data() {
        // Case 0 is the minimal document, 1 the complete one, and 2 the minimal one with three
        // optional texts set to "".
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("esperadas");
        // The markers %1 to %5 stand where optional columns may appear. Each replacement starts
        // with its own space, so an empty one leaves the list with single spaces and the text can
        // be compared exactly.
        const QString siempre =
            "id empresa_id cliente_id tipo numero serie numero_correlativo fecha fecha_vencimiento "
            "subtotal total_iva total estado estado_cobro monto_cobrado fecha_cobro metodo_cobro "
            "lineas "
            "notas condiciones%1 convertido documentos_destino tipos_destino documento_origen_id "
            "tipo_origen cliente_nombre cliente_nombre_comercial cliente_nif cliente_direccion "
            "cliente_email cliente_telefono%2 verifactu_es_primera%3 verifactu_estado_envio%4 "
            "verifactu_es_rectificativa verifactu_bloqueada%5";
        QTest::newRow("sin opcionales") << 0 << siempre.arg("", "", "", "", "");
        QTest::newRow("todo") << 1
                              << siempre.arg(" diagnostico estado_equipo trabajo_realizado",
                                             " verifactu_huella verifactu_huella_anterior",
                                             " verifactu_fecha_hora_gen verifactu_huso_horario",
                                             " verifactu_tipo_factura",
                                             " verifactu_csv_aeat verifactu_error_envio");
        // Each optional column depends on its own field: an empty huella brings in
        // verifactu_huella but not verifactu_huella_anterior, and an empty errorEnvio appears
        // without verifactu_csv_aeat.
        QTest::newRow("textos vacios")
            << 2
            << siempre.arg(" diagnostico", " verifactu_huella", "", "", " verifactu_error_envio");
    }
    void columnas() {
        QFETCH(int, caso);
        QFETCH(QString, esperadas);
        Documento d = caso == 1 ? documentoCompleto() : documentoMinimo();
        if (caso == 2) {
            d.diagnostico = "";
            d.verifactu.huella = "";
            d.verifactu.errorEnvio = "";
        }
        const Json fila = d.toRow("e1");
        std::string real;
        // Joins the keys with one space between them and none in front, the same form as the
        // expected text, so a column that is missing, added or moved makes the comparison fail.
        for (const auto &c : claves(fila)) real += (real.empty() ? "" : " ") + c;
        QCOMPARE(QString::fromStdString(real), esperadas);
    }

    // The values of the row: the fixed state, null for no client, UTC dates, value
    // names, reals and the lines' map form.
    void valoresFila() {
        // Both rows are const, so indexing them cannot add a key: a column looked up here has to
        // exist in the row, even when its value is null.
        const Json minima = documentoMinimo().toRow("e1");
        QCOMPARE_JSON(minima["empresa_id"], "e1");
        QCOMPARE_JSON(minima["cliente_id"], nullptr);
        QCOMPARE_JSON(minima["estado"], "borrador");
        QCOMPARE_JSON(minima["fecha"], "2025-03-01T09:00:00.000Z");
        // These unset fields are written as null and not left out, unlike the optional columns
        // that columnas covers.
        QCOMPARE_JSON(minima["notas"], nullptr);
        QCOMPARE_JSON(minima["metodo_cobro"], nullptr);
        QCOMPARE_JSON(minima["tipo_origen"], nullptr);
        QCOMPARE_JSON(minima["lineas"], Json::array());
        QCOMPARE_JSON(minima["documentos_destino"], Json::array());
        QCOMPARE_JSON(minima["verifactu_estado_envio"], "no_aplica");
        // The kind of number is checked because Json treats 10 and 10.0 as equal, so comparing
        // values would not reveal an amount written as an integer.
        QVERIFY(minima["total"].is_number_float());

        const Json completa = documentoCompleto().toRow("e1");
        QCOMPARE_JSON(completa["tipo"], "albaran");
        QCOMPARE_JSON(completa["tipo_origen"], "presupuesto");
        QCOMPARE_JSON(completa["numero_correlativo"], 20731);
        // Instants are written in UTC with three digits of milliseconds, and the next line shows
        // that they are kept even when they are zero.
        QCOMPARE_JSON(completa["fecha"], "2024-12-31T23:30:15.123Z");
        QCOMPARE_JSON(completa["verifactu_fecha_hora_gen"], "2024-12-31T23:30:15.000Z");
        QCOMPARE_JSON(completa["notas"], "Entregar por la tarde");
        // An empty text is written as "" and does not turn into null, so reading the row back can
        // tell it from an unset one.
        QCOMPARE_JSON(completa["condiciones"], "");
        // Inside the lines column the keys keep the field spelling (productoId), unlike the
        // columns of the row (cliente_id). This is the same form that leerFila feeds to the
        // reader.
        QCOMPARE_JSON(
            completa["lineas"][0],
            json("{\"productoId\":\"p1\",\"nombre\":\"Corte\",\"descripcion\":\"Con lavado\","
                 "\"precio\":10.0,\"cantidad\":3.0,\"descuento\":10.0,\"iva\":21.0,\"unidad\":\"ud."
                 "\"}"));
        QCOMPARE_JSON(completa["lineas"][1]["descripcion"], nullptr);
    }

    // Writing a row and reading it back (through its JSON text, as the wire carries
    // it) gives the same document.
    void idaYVuelta_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("completo") << 1;
        QTest::newRow("minimo") << 0;
    }
    void idaYVuelta() {
        QFETCH(int, caso);
        const Documento d = caso ? documentoCompleto() : documentoMinimo();
        // Going through text matters: comparing the in-memory object would miss anything that
        // changes when numbers and strings are serialised and parsed.
        const Json fila = Json::parse(d.toRow("e1").dump());
        const Documento leido = Documento::fromRow(fila);
        // The JSON views are compared first because they show the contents field by field; the
        // equality check after them can only report true or false, but it also exercises the
        // document's own operator==.
        QCOMPARE_JSON(vistaDocumento(leido), vistaDocumento(d));
        QVERIFY(leido == d);
    }

    void importesLinea_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("descuento");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("cuota");
        QTest::addColumn<double>("total");
        // 10 x 3 is 30, less 10 % gives a base of 27; 21 % of that is 5.67 and the total is 32.67.
        // The discount is a percentage and comes off before VAT.
        QTest::newRow("descuento") << 10.0 << 3.0 << 10.0 << 21.0 << 27.0 << 5.67 << 32.67;
        QTest::newRow("sin iva") << 4.5 << 2.0 << 0.0 << 0.0 << 9.0 << 0.0 << 9.0;
        QTest::newRow("descuento total") << 10.0 << 1.0 << 100.0 << 21.0 << 0.0 << 0.0 << 0.0;
        // A negative price is carried through with its sign and not clamped to zero: -10 gives
        // -2.1 of VAT and a total of -12.1.
        QTest::newRow("negativo") << -10.0 << 1.0 << 0.0 << 21.0 << -10.0 << -2.1 << -12.1;
    }
    void importesLinea() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, descuento);
        QFETCH(double, iva);
        QFETCH(double, base);
        QFETCH(double, cuota);
        QFETCH(double, total);
        LineaDocumento l;
        l.precio = precio;
        l.cantidad = cantidad;
        l.descuento = descuento;
        l.iva = iva;
        // The margin is absolute because some expected amounts are 0, where the relative
        // comparison QCOMPARE uses for doubles is of no use, and because values such as 5.67 have
        // no exact binary form.
        QVERIFY(qAbs(l.base() - base) < 1e-9);
        QVERIFY(qAbs(l.cuotaIva() - cuota) < 1e-9);
        QVERIFY(qAbs(l.total() - total) < 1e-9);
    }

    // Totals are the VAT breakdown's, in cents: 0,10 + 0,20 at 21 % is a base of 0,30
    // with 0,063 of VAT, rounded once for the rate (0,06), not line by line (0,02 + 0,04).
    void totales() {
        LineaDocumento a;
        a.precio = 0.1;
        a.iva = 21;
        // The copy keeps the 21 % rate, so both lines fall into one group of the breakdown.
        // Quantity and discount are left at the defaults of a new line; a base of 0.30 needs these
        // to be 1 and 0.
        LineaDocumento b = a;
        b.precio = 0.2;
        const auto t = Documento::calcularTotales({a, b});
        QCOMPARE(t.subtotal, 0.3);
        QCOMPARE(t.totalIva, 0.06);
        QCOMPARE(t.total, 0.36);
        // No lines is valid input and totals zero.
        QCOMPARE(Documento::calcularTotales({}).total, 0.0);
    }

    void conversiones_data() {
        // "permitidas" depends on the type alone. "disponibles" is that list less the types
        // already present in tiposDestino.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("tiposDestino");
        QTest::addColumn<QString>("permitidas");
        QTest::addColumn<QString>("disponibles");
        QTest::newRow("factura") << "factura" << QStringList{} << ""
                                 << "";
        QTest::newRow("presupuesto") << "presupuesto" << QStringList{} << "albaran factura"
                                     << "albaran factura";
        QTest::newRow("presupuesto ya albaran")
            << "presupuesto" << QStringList{"albaran"} << "albaran factura"
            << "factura";
        // The destinations are given in the opposite order to the allowed list, so the result must
        // not depend on their order.
        QTest::newRow("presupuesto con todo")
            << "presupuesto" << QStringList{"factura", "albaran"} << "albaran factura"
            << "";
        // A destination that is not among the allowed conversions takes nothing away: factura is
        // still available.
        QTest::newRow("albaran") << "albaran" << QStringList{"presupuesto"} << "factura"
                                 << "factura";
        QTest::newRow("proforma ya facturada") << "proforma" << QStringList{"factura"} << "factura"
                                               << "";
        QTest::newRow("informe") << "informeTecnico" << QStringList{} << "factura"
                                 << "factura";
    }
    void conversiones() {
        QFETCH(QString, tipo);
        QFETCH(QStringList, tiposDestino);
        QFETCH(QString, permitidas);
        QFETCH(QString, disponibles);
        // The optional is dereferenced without a check, so the "tipo" column must hold a known
        // type name.
        const auto t = *qx::TipoDocumentoExt::porNombre(tipo.toStdString());
        std::vector<std::string> destino;
        for (const auto &s : tiposDestino) destino.push_back(s.toStdString());
        // Keeps the order in which the library returns the types, so the rows also fix that
        // albaran comes before factura.
        const auto unir = [](const std::vector<TipoDocumento> &tipos) {
            QStringList l;
            for (auto x : tipos) l << QString::fromStdString(qx::TipoDocumentoExt::nombre(x));
            return l.join(' ');
        };
        QCOMPARE(unir(qx::TipoDocumentoExt::conversionesPermitidas(t)), permitidas);
        QCOMPARE(unir(qx::TipoDocumentoExt::conversionesDisponibles(t, destino)), disponibles);
    }

    void codigos() {
        // Builds one text from the full list of types, so adding, reordering or recoding a type
        // shows up here. Some codes have two letters (FP, IT), so a prefix cannot be assumed to be
        // a single character.
        QStringList l;
        for (auto t : qx::TipoDocumentoExt::todos())
            l << QString::fromStdString(qx::TipoDocumentoExt::nombre(t) + "=" +
                                        qx::TipoDocumentoExt::codigo(t));
        QCOMPARE(l.join(' '),
                 QStringLiteral("factura=F presupuesto=P albaran=A proforma=FP informeTecnico=IT"));
    }

    // Number texts: the local calendar year at the moment of numbering, counters of
    // five digits or more in full.
    void numero_data() {
        // The expected form is the prefix, the year, a slash and the counter, padded with zeros to
        // at least four digits: F and 7 in 2025 give F2025/0007.
        QTest::addColumn<QString>("prefijo");
        QTest::addColumn<qint64>("contador");
        QTest::addColumn<QString>("instanteUtc");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("factura") << "F" << qint64(7) << "2025-06-01T10:00:00Z"
                                 << "F2025/0007";
        QTest::newRow("cinco cifras") << "F" << qint64(20731) << "2025-06-01T10:00:00Z"
                                      << "F2025/20731";
        // With the next row this covers the edge of the padding: 9999 fills the four digits
        // exactly, and 10000 must grow to five without being cut.
        QTest::newRow("diez mil") << "F" << qint64(10000) << "2025-06-01T10:00:00Z"
                                  << "F2025/10000";
        QTest::newRow("nueve mil") << "F" << qint64(9999) << "2025-06-01T10:00:00Z"
                                   << "F2025/9999";
        QTest::newRow("serie") << "B" << qint64(7) << "2025-06-01T10:00:00Z"
                               << "B2025/0007";
        QTest::newRow("proforma") << "FP" << qint64(1) << "2025-06-01T10:00:00Z"
                                  << "FP2025/0001";
        QTest::newRow("ticket") << "T" << qint64(42) << "2025-06-01T10:00:00Z"
                                << "T2025/0042";
        QTest::newRow("millones") << "T" << qint64(1234567) << "2025-06-01T10:00:00Z"
                                  << "T2025/1234567";
        // 23:30 UTC on 31 December is already New Year in Madrid.
        QTest::newRow("año nuevo local") << "F" << qint64(1) << "2024-12-31T23:30:00Z"
                                         << "F2025/0001";
        // 22:59:59 UTC is 23:59:59 in Madrid, the last second of 2025. The next row is one second
        // later, local midnight, and already belongs to 2026.
        QTest::newRow("nochevieja local") << "T" << qint64(9) << "2025-12-31T22:59:59Z"
                                          << "T2025/0009";
        QTest::newRow("medianoche de año nuevo") << "F" << qint64(3) << "2025-12-31T23:00:00Z"
                                                 << "F2026/0003";
    }
    void numero() {
        QFETCH(QString, prefijo);
        QFETCH(qint64, contador);
        QFETCH(QString, instanteUtc);
        QFETCH(QString, esperado);
        // Inside this slot the variable hides the helper momento() used in vistaDocumento. The
        // text must be a valid ISO date, since the result is dereferenced without a check.
        const QDateTime momento = *qx::leerFechaIso(instanteUtc.toStdString());
        QCOMPARE(QString::fromStdString(qx::formarNumero(prefijo.toStdString(), contador, momento)),
                 esperado);
    }

    // Numbering refuses a negative counter and an invalid date with std::invalid_argument, so no
    // number text is produced from either.
    void numeroRechazado() {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, qx::contadorConCeros(-1));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, qx::formarNumero("F", 1, QDateTime()));
    }

    // A list of rows keeps the good ones when one is malformed.
    void listaSaltaFilasMalas() {
        // Rows 0 and 4 are good. Row 1 has an id but a total that is text, row 2 has no id, and
        // row 3 is not an object.
        const Json filas = json("[{\"id\":\"a\",\"numero\":\"F2025/0001\"},"
                                "{\"id\":\"b\",\"total\":\"mucho\"},"
                                "{\"numero\":\"sin id\"},"
                                "7,"
                                "{\"id\":\"c\",\"tipo\":\"presupuesto\"}]");
        // The expected warnings must be registered before the call that emits them, and Qt Test
        // fails the test if one does not arrive. A discarded row is identified by its id when it
        // has one, otherwise by its position counted from 0.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*documentos.*id b.*'total'"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*documentos.*posición 2"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Fila descartada de .*documentos.*posición 3"));
        const auto docs = Documento::fromRows(filas);
        // The surviving rows keep their order, so docs[1] is the row with id "c", the fifth of the
        // input.
        QCOMPARE(docs.size(), size_t(2));
        QCOMPARE(QString::fromStdString(docs[0].id), QStringLiteral("a"));
        QCOMPARE(docs[1].tipo, TipoDocumento::presupuesto);
        // Skipping applies to single rows. When the input is an object and not a list, the result
        // is the same empty key as for a row that is not an object in filaErronea.
        QCOMPARE(claveRechazada([] { Documento::fromRows(Json::object()); }), QString());
    }
};

// Creates a QCoreApplication without a GUI and runs the slots. The .moc file is included after it
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestDocumento)
#include "test_documento.moc"

// Invoices and tickets with a VeriFactu fingerprint are tax records, in both engines:
// a company's account cannot delete them nor change what the record covers, while the
// collection, ticket state, conversion and submission columns stay writable and a row
// without fingerprint takes its record. Each case runs on the hosted database (a real
// PostgreSQL 15, as the company's account through the REST interface) and on the
// embedded engine, with the same answer and the same rows left behind.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <memory>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDPgRegistroFiscal = QStringLiteral("quexal");
const std::string TK = "7a000000-0000-4000-8000-000000000001";  // fingerprinted ticket
const std::string TN = "7a000000-0000-4000-8000-000000000002";  // ticket without record
const std::string DK = "d0000000-0000-4000-8000-000000000001";  // fingerprinted invoice
// An id that none of the starting rows has. It serves as the new id in a refused change and as the
// target of a converted invoice.
const std::string OTRO = "7a000000-0000-4000-8000-0000000000ff";

// Both engines must give these messages word for word, since cambiosYBorrados() compares the whole
// text. Rewording one means changing it in the two engines and here.
const std::string kBorrado = "No se puede borrar un registro con huella VeriFactu";
const std::string kCambio = "No se pueden cambiar los datos de un registro con huella VeriFactu";

// One line whose only variable is its IVA rate. Going from lineas(10) to lineas(21) leaves price,
// quantity and the amount of 2 x 1.5 = 3.0 alone, so a check that looked only at totals would miss
// the change.
Json lineas(double iva) {
    return Json::array({{{"nombre", "Café"}, {"precio", 1.5}, {"cantidad", 2}, {"iva", iva}}});
}

// The rows each case starts from.
const Json &filas() {
    // Built on the first call and then shared, so both engines start from identical values. The
    // records form a chain: the invoice DK holds H1, the fingerprint of ticket TK, as its previous
    // one and T2025/0001 as the previous number. TK has no verifactu_fecha_expedicion or previous
    // number, which the case that adds them later relies on, and TN has no verifactu column at
    // all.
    static const Json f = {
        {"tickets",
         {{{"id", TK},
           {"empresa_id", kEmpresaA},
           {"numero", "T2025/0001"},
           {"fecha_hora", "2025-06-10T08:00:00.000Z"},
           {"total", 3.0},
           {"lineas", lineas(10)},
           {"estado", "cobrado"},
           {"verifactu_huella", "H1"},
           {"verifactu_huella_anterior", ""},
           {"verifactu_es_primera", true},
           {"verifactu_fecha_hora_gen", "2025-06-10T08:00:01.000Z"},
           {"verifactu_huso_horario", "+02:00"},
           {"verifactu_tipo_factura", "F2"},
           {"verifactu_estado_envio", "pendiente"}},
          {{"id", TN},
           {"empresa_id", kEmpresaA},
           {"numero", "T2025/0002"},
           {"fecha_hora", "2025-06-10T09:00:00.000Z"},
           {"total", 5.0},
           {"lineas", lineas(21)}}}},
        {"documentos",
         {{{"id", DK},
           {"empresa_id", kEmpresaA},
           {"tipo", "factura"},
           {"numero", "F2025/0001"},
           {"fecha", "2025-06-10T10:00:00.000Z"},
           {"subtotal", 100.0},
           {"total_iva", 21.0},
           {"total", 121.0},
           {"lineas", lineas(21)},
           {"estado_cobro", "pendiente"},
           {"verifactu_huella", "H2"},
           {"verifactu_huella_anterior", "H1"},
           {"verifactu_fecha_hora_gen", "2025-06-10T10:00:01.000Z"},
           {"verifactu_huso_horario", "+02:00"},
           {"verifactu_fecha_expedicion", "10-06-2025"},
           {"verifactu_num_serie_anterior", "T2025/0001"},
           {"verifactu_fecha_expedicion_anterior", "10-06-2025"},
           {"verifactu_tipo_factura", "F1"},
           {"verifactu_estado_envio", "pendiente"}}}},
    };
    return f;
}

}  // namespace

class TestPgRegistroFiscal : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    // Passed to arrancar() at the start and again to insertarFilas() before each case, so
    // initTestCase() must have run first.
    qx::sqlite::Esquema esquema_;

    // Both tables as the owner sees them, keys sorted and times as UTC text.
    Json estadoPg() {
        // The order by id makes two snapshots of the same data give the same text, so they can be
        // compared with dump(). Reading as the owner also shows a change in a row other than the
        // one aimed at.
        return Json::parse(
            consultarJson(
                servidor_, BDPgRegistroFiscal,
                QStringLiteral(
                    "SELECT json_build_object("
                    "'tickets', (SELECT json_agg(to_jsonb(t) ORDER BY id) FROM tickets t),"
                    "'documentos', (SELECT json_agg(to_jsonb(d) ORDER BY id) FROM documentos d));"))
                .dump());
    }

private Q_SLOTS:
    // Only the companies are loaded here. Tickets and invoices are put in by init(), because the
    // accepted cases change or delete them.
    void initTestCase() {
        const Json base = filasEmpresas();
        QXTEST_PG_COMPROBAR_ARRANQUE(
            arrancar(servidor_, BDPgRegistroFiscal, false, esquema_, base));
    }
    void cleanupTestCase() { servidor_.detener(); }
    void init() {
        // Only an administrator who turns the triggers off for the session clears records.
        const auto r = servidor_.ejecutar(
            BDPgRegistroFiscal,
            QStringLiteral("SET session_replication_role = replica;\n"
                           "DELETE FROM verifactu_cadena; DELETE FROM documentos;"
                           " DELETE FROM tickets;\n"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        for (const auto &[tabla, f] : filas().items()) {
            const auto ri = insertarFilas(servidor_, BDPgRegistroFiscal, esquema_, tabla, f,
                                          Sesion::propietario());
            QVERIFY2(ri.ok, qPrintable(ri.describir()));
        }
    }

    void cambiosYBorrados_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Json>("valores");      // null: delete the row
        QTest::addColumn<QString>("esperado");  // "" or "<code> <message>"
        // The expected text is the SQLSTATE, a space and the message. 55000 is PostgreSQL's code
        // for an object not in the required state, and the embedded engine has to report the same
        // one.
        const QString cambio = qs("55000 " + kCambio), borrado = qs("55000 " + kBorrado);
        const QString t = QStringLiteral("tickets"), d = QStringLiteral("documentos");
        // What the record covers.
        QTest::newRow("ticket: total") << t << qs(TK) << Json{{"total", 30.0}} << cambio;
        // Only the rate inside the line changes, from 10 to 21; the ticket's total stays 3.0. The
        // content of the lines must therefore be compared, not just the amounts.
        QTest::newRow("ticket: líneas (su IVA)")
            << t << qs(TK) << Json{{"lineas", lineas(21)}} << cambio;
        QTest::newRow("ticket: número") << t << qs(TK) << Json{{"numero", "T2025/0009"}} << cambio;
        QTest::newRow("ticket: fecha")
            << t << qs(TK) << Json{{"fecha_hora", "2025-06-11T08:00:00.000Z"}} << cambio;
        QTest::newRow("ticket: tipo")
            << t << qs(TK) << Json{{"verifactu_tipo_factura", "F1"}} << cambio;
        QTest::newRow("ticket: huella")
            << t << qs(TK) << Json{{"verifactu_huella", "H9"}} << cambio;
        // If the fingerprint could be set to null, the row would count as one without a record and
        // could then be changed or deleted freely.
        QTest::newRow("ticket: huella quitada")
            << t << qs(TK) << Json{{"verifactu_huella", nullptr}} << cambio;
        QTest::newRow("ticket: huella anterior")
            << t << qs(TK) << Json{{"verifactu_huella_anterior", "H0"}} << cambio;
        QTest::newRow("ticket: momento del registro")
            << t << qs(TK) << Json{{"verifactu_fecha_hora_gen", "2025-06-10T08:05:00.000Z"}}
            << cambio;
        // A new id would leave the record out of reach under its old one, so the key is fixed as
        // well.
        QTest::newRow("ticket: id") << t << qs(TK) << Json{{"id", OTRO}} << cambio;
        // The texts fingerprinted, kept with the record: fixed once it has its fingerprint,
        // also where a row fingerprinted before they were kept has none.
        QTest::newRow("factura: su fecha de expedición")
            << d << qs(DK) << Json{{"verifactu_fecha_expedicion", "11-06-2025"}} << cambio;
        QTest::newRow("factura: número anterior")
            << d << qs(DK) << Json{{"verifactu_num_serie_anterior", "T2025/0009"}} << cambio;
        // Clearing a kept text is a change like any other: null must not pass as no value given.
        QTest::newRow("factura: fecha anterior")
            << d << qs(DK) << Json{{"verifactu_fecha_expedicion_anterior", nullptr}} << cambio;
        QTest::newRow("ticket: textos puestos después")
            << t << qs(TK)
            << Json{{"verifactu_fecha_expedicion", "10-06-2025"},
                    {"verifactu_num_serie_anterior", "T2025/0000"}}
            << cambio;
        QTest::newRow("factura: IVA") << d << qs(DK) << Json{{"total_iva", 0.0}} << cambio;
        QTest::newRow("factura: total") << d << qs(DK) << Json{{"total", 100.0}} << cambio;
        QTest::newRow("factura: tipo") << d << qs(DK) << Json{{"tipo", "presupuesto"}} << cambio;
        QTest::newRow("factura: fecha")
            << d << qs(DK) << Json{{"fecha", "2025-01-01T10:00:00.000Z"}} << cambio;
        QTest::newRow("factura: líneas") << d << qs(DK) << Json{{"lineas", lineas(10)}} << cambio;
        // One column is writable and the other is not. The whole statement must be refused, and
        // the comparison with the earlier state shows that estado_cobro was not written on its
        // own.
        QTest::newRow("factura: cobrada y total")
            << d << qs(DK) << Json{{"estado_cobro", "cobrado"}, {"total", 1.0}} << cambio;
        // A null Json stands for a delete, both here and in cambiosYBorrados().
        QTest::newRow("ticket: borrar") << t << qs(TK) << Json() << borrado;
        QTest::newRow("factura: borrar") << d << qs(DK) << Json() << borrado;
        // What stays writable.
        QTest::newRow("ticket: rectificado")
            << t << qs(TK) << Json{{"estado", "rectificado"}} << "";
        QTest::newRow("ticket: envío aceptado")
            << t << qs(TK)
            << Json{{"verifactu_estado_envio", "aceptado"},
                    {"verifactu_csv_aeat", "CSV1"},
                    {"verifactu_xml", "<x/>"},
                    {"verifactu_ultimo_intento", "2025-06-10T08:10:00.000Z"}}
            << "";
        // Naming a protected column is allowed as long as its value stays the same. The rule
        // compares old and new values, lines included, so a client that sends the whole row back
        // is not refused.
        QTest::newRow("ticket: mismos valores otra vez")
            << t << qs(TK) << Json{{"total", 3.0}, {"numero", "T2025/0001"}, {"lineas", lineas(10)}}
            << "";
        QTest::newRow("factura: cobro") << d << qs(DK)
                                        << Json{{"estado_cobro", "cobrado"},
                                                {"monto_cobrado", 121.0},
                                                {"fecha_cobro", "2025-06-12T10:00:00.000Z"},
                                                {"metodo_cobro", "tarjeta"}}
                                        << "";
        QTest::newRow("factura: convertida")
            << d << qs(DK)
            << Json{{"convertido", true}, {"documentos_destino", Json::array({OTRO})}} << "";
        QTest::newRow("factura: intentos de envío")
            << d << qs(DK) << Json{{"verifactu_intentos", 3}, {"verifactu_error_envio", "x"}} << "";
        // A row without record: free, and it takes its record as a ticket does.
        QTest::newRow("sin huella: total") << t << qs(TN) << Json{{"total", 6.0}} << "";
        // The fingerprint and the texts that go with it arrive in one update. The rule has to look
        // at the row as it was before, still without fingerprint; judged by the new values, a
        // ticket could never take its record. The values continue the chain, with H2 and
        // F2025/0001 from the invoice DK.
        QTest::newRow("sin huella: recibe su registro")
            << t << qs(TN)
            << Json{{"verifactu_huella", "H3"},
                    {"verifactu_huella_anterior", "H2"},
                    {"verifactu_es_primera", false},
                    {"verifactu_fecha_hora_gen", "2025-06-10T09:00:01.000Z"},
                    {"verifactu_huso_horario", "+02:00"},
                    {"verifactu_fecha_expedicion", "10-06-2025"},
                    {"verifactu_num_serie_anterior", "F2025/0001"},
                    {"verifactu_fecha_expedicion_anterior", "10-06-2025"},
                    {"verifactu_estado_envio", "pendiente"},
                    {"verifactu_tipo_factura", "F2"},
                    {"verifactu_bloqueada", true}}
            << "";
        QTest::newRow("sin huella: borrar") << t << qs(TN) << Json() << "";
    }
    // Runs one case on both engines. Each time it takes the state before, tries the change or
    // delete, and compares the error text with the expected one. After a refusal the data must be
    // unchanged; after success exactly one row must have been written.
    void cambiosYBorrados() {
        QFETCH(QString, tabla);
        QFETCH(QString, id);
        QFETCH(Json, valores);
        QFETCH(QString, esperado);

        // The hosted database, as the company's account.
        const Json antesPg = estadoPg();
        Resultado r;
        // An accepted statement answers how many rows it wrote: one.
        if (valores.is_null()) {
            // A delete that finds no row it may touch is not an error in SQL, so success alone
            // would prove little. The statement therefore returns its count, which must be 1. The
            // variable tabla is quoted as an identifier and id as a literal.
            r = servidor_.ejecutar(
                BDPgRegistroFiscal,
                QStringLiteral("WITH x AS (DELETE FROM public.:\"tabla\" WHERE id = :'id'"
                               " RETURNING 1) SELECT count(*) FROM x;"),
                Sesion::cuenta(qs(kCuentaA)),
                {{QStringLiteral("tabla"), tabla}, {QStringLiteral("id"), id}});
        } else {
            QStringList columnas;
            // The same column list fills both places of %1, as in SET (estado_cobro, total) =
            // (SELECT estado_cobro, total ...). json_populate_record turns the JSON values into
            // the column types and gives null for columns the JSON lacks, so only the columns of
            // the case may be listed, or the others would be wiped.
            for (const auto &[c, v] : valores.items()) columnas << identificador(c);
            const QString lista = columnas.join(QStringLiteral(", "));
            r = servidor_.ejecutar(
                BDPgRegistroFiscal,
                QStringLiteral("WITH x AS (UPDATE public.:\"tabla\" SET (%1) = (SELECT %1 FROM "
                               "json_populate_record("
                               "NULL::public.:\"tabla\", :'valores')) WHERE id = :'id' RETURNING 1)"
                               " SELECT count(*) FROM x;")
                    .arg(lista),
                Sesion::cuenta(qs(kCuentaA)),
                {{QStringLiteral("tabla"), tabla},
                 {QStringLiteral("id"), id},
                 {QStringLiteral("valores"), qs(valores.dump())}});
        }
        // Success gives an empty text, the same form as the expected column, so one comparison
        // covers both outcomes.
        const QString obtenidoPg = r.ok ? QString() : r.codigo + QLatin1Char(' ') + r.mensaje;
        QCOMPARE(obtenidoPg, esperado);
        if (!esperado.isEmpty())
            QCOMPARE(qs(estadoPg().dump()), qs(antesPg.dump()));
        else
            QCOMPARE(r.valor(), QStringLiteral("1"));

        // The embedded engine.
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        b.insertar("empresas", {{"id", kEmpresaA}, {"nombre", "Alfa"}}, false);
        for (const auto &[t, f] : filas().items()) b.insertar(t, f, false);
        // The filter names the company as well as the id.
        const Query donde =
            Query(tabla.toStdString()).eq("id", id.toStdString()).eq("empresa_id", kEmpresaA);
        const Json antes = b.seleccionar(Query(tabla.toStdString()).orderBy("id"));
        QString obtenido;
        Json escritas;
        // The embedded engine reports a refusal as an exception, raised while the call is made or
        // awaited. Its code and message are joined as for the hosted database, so both are held to
        // the same text.
        try {
            if (valores.is_null())
                escritas = qxtest::esperar(b.remove(donde, qx::Returning::Representation));
            else
                escritas = qxtest::esperar(b.update(donde, valores, qx::Returning::Representation));
        } catch (const qx::BackendError &e) {
            obtenido = qs(e.code() + " " + e.message());
        }
        QCOMPARE(obtenido, esperado);
        const Json despues = b.seleccionar(Query(tabla.toStdString()).orderBy("id"));
        // After a refusal escritas was never assigned, so the checks on written rows below must
        // not run.
        if (!esperado.isEmpty()) {
            QCOMPARE(qs(despues.dump()), qs(antes.dump()));
            return;
        }
        QCOMPARE(int(escritas.size()), 1);
        // The row now holds what was written (a deleted one is gone).
        if (valores.is_null()) QCOMPARE(int(despues.size()), int(antes.size()) - 1);
        // For a delete valores is null and the loop has no turns. Otherwise the JSON texts are
        // compared, so the type counts too: 3 and 3.0 differ, and a boolean must come back as true
        // and not as 1.
        for (const auto &[c, v] : valores.items())
            QCOMPARE(qs(escritas.at(0).at(c).dump()), qs(v.dump()));
    }
};

// Runs with a QCoreApplication, so this test needs no display or platform plugin.
QTEST_GUILESS_MAIN(TestPgRegistroFiscal)
#include "test_pg_registro_fiscal.moc"

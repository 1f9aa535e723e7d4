// The numbering procedures of the hosted database (documents, tickets, series and
// chaptered budgets), on a real PostgreSQL 15: they answer
// as the embedded engine does (values, errors and what they leave written), they refuse
// another company's counters and series, and concurrent callers never get one number
// twice.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <set>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDPgRpc = QStringLiteral("quexal");
const std::string UXPgRpc = "0c000000-0000-4000-8000-0000000000c1";  // account without employee row
const std::string SAPgRpc = "5a000000-0000-4000-8000-0000000000a1";  // series of A, next 7
const std::string SN = "5a000000-0000-4000-8000-0000000000a2";       // series of A, no next number
const std::string SBPgRpc = "5b000000-0000-4000-8000-0000000000b1";  // series of B, next 3
// A series of B with the prefix and next number of A's series SAPgRpc.
const std::string SB2PgRpc = "5b000000-0000-4000-8000-0000000000b2";
// crearPresupuestoCapitulado also uses this value as the id of the budget it creates.
const std::string K1 = "7c000000-0000-4000-8000-000000000001";       // key: the record numbered
const std::string PBPgRpc = "9c000000-0000-4000-8000-0000000000b1";  // a budget of B
// Not among the starting rows: guardarPresupuestoCapitulado stores it when a case needs it and
// deletes it at the end.
const std::string PAPgRpc = "9c000000-0000-4000-8000-0000000000a7";  // a budget of A, saved

// The rows every case starts from, for both engines.
const Json &filasInicialesPgRpc() {
    // PostgreSQL gets these rows once, in initTestCase, while every embedded engine gets them
    // anew. init does not restore them, so a test that adds budgets has to delete them from
    // PostgreSQL itself. Budget 12 stands above A's PC counter of 8, which makes A's next budget
    // 13; B has only a budget without a number, so B starts at 1.
    static const Json filas = {
        {"empresas",
         {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
        {"empleados",
         {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}},
          {{"id", kCuentaB}, {"empresa_id", kEmpresaB}, {"nombre", "Bea"}}}},
        // A chaptered budget numbered above company A's budget counter.
        {"presupuestos_capitulados",
         {{{"id", "9c000000-0000-4000-8000-000000000001"},
           {"empresa_id", kEmpresaA},
           {"numero", 12}},
          {{"id", PBPgRpc}, {"empresa_id", kEmpresaB}, {"numero", nullptr}}}},
    };
    return filas;
}
const Json &numeracionInicial() {
    // init puts these rows back on PostgreSQL before every case. A series stores the next number
    // to give and a counter the last one given, so series A at 7 means that 6 was the last. B's
    // second series and its T counter copy A's values on purpose: a procedure that forgot to
    // filter by company would change them too.
    static const Json filas = {
        {"series",
         {{{"id", SAPgRpc}, {"empresa_id", kEmpresaA}, {"prefijo", "A"}, {"siguiente_numero", 7}},
          {{"id", SN}, {"empresa_id", kEmpresaA}, {"prefijo", "N"}, {"siguiente_numero", nullptr}},
          {{"id", SBPgRpc}, {"empresa_id", kEmpresaB}, {"prefijo", "B"}, {"siguiente_numero", 3}},
          {{"id", SB2PgRpc},
           {"empresa_id", kEmpresaB},
           {"prefijo", "A"},
           {"siguiente_numero", 7}}}},
        {"contadores",
         {{{"empresa_id", kEmpresaA}, {"tipo", "T"}, {"ultimo", 41}},
          {{"empresa_id", kEmpresaA}, {"tipo", "PC"}, {"ultimo", 8}},
          {{"empresa_id", kEmpresaB}, {"tipo", "T"}, {"ultimo", 41}}}},
    };
    return filas;
}

// The outcome of a run of calls: the values handed out until the first error, and that
// error.
Json resultado(const Json &valores, const QString &codigo, const QString &mensaje) {
    // Both engines' answers and the expected ones go through this one shape, so whole dumps can be
    // compared. The error key exists only when there is a code: a call refused at once gives an
    // empty valores list plus error, and a run without errors gives valores alone.
    Json r = {{"valores", valores}};
    if (!codigo.isEmpty())
        r["error"] = {{"codigo", codigo.toStdString()}, {"mensaje", mensaje.toStdString()}};
    return r;
}

}  // namespace

// Every test makes the same call on the PostgreSQL server and on a new embedded engine, then
// compares the answers and, in most tests, the counters, series and reservations left behind. The
// server, the schema and the rpc_ caller come from PruebaConLlamadas and are shared by all cases,
// so init restores the numbering tables before each one. QObject has to stay the first base, as
// moc requires.
class TestPgRpc : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    // Counters and series as they stand in PostgreSQL.
    static QString sqlEstado() {
        // The fields and the order must match estadoSqlite, because the two results are compared
        // as dumps. json_agg over no rows gives null, so coalesce turns that into the empty list
        // the embedded engine answers. The fixed ORDER BY also lets empresaDelLlamante compare two
        // raw outputs as text.
        return QStringLiteral(
            "SELECT json_build_object("
            " 'contadores', coalesce((SELECT json_agg(json_build_object('empresa_id', empresa_id, "
            "'tipo', tipo, 'ultimo', ultimo)"
            "                          ORDER BY empresa_id, tipo) FROM contadores), '[]'),"
            " 'series', coalesce((SELECT json_agg(json_build_object('id', id, 'siguiente_numero', "
            "siguiente_numero)"
            "                      ORDER BY id) FROM series), '[]'),"
            " 'reservados', coalesce((SELECT json_agg(json_build_object('empresa_id', empresa_id,"
            " 'contador', contador, 'clave', clave, 'numero', numero)"
            "                      ORDER BY empresa_id, contador, clave) FROM numeros_reservados),"
            " '[]'));");
    }
    Json estadoPg() { return consultarJson(servidor_, BDPgRpc, sqlEstado()); }

    static Json estadoSqlite(qx::SqliteBackend &b) {
        // Keep the selected columns and each orderBy in step with sqlEstado; a field or an order
        // changed on one side only would make equal states look different.
        return {{"contadores", b.seleccionar(Query("contadores", "empresa_id, tipo, ultimo")
                                                 .orderBy("empresa_id")
                                                 .orderBy("tipo"))},
                {"series", b.seleccionar(Query("series", "id, siguiente_numero").orderBy("id"))},
                {"reservados",
                 b.seleccionar(Query("numeros_reservados", "empresa_id, contador, clave, numero")
                                   .orderBy("empresa_id")
                                   .orderBy("contador")
                                   .orderBy("clave"))}};
    }

    // Company B's series with A's prefix and its counter with A's code, as an engine's
    // state gives them: no call made for A may change them.
    static Json filasGemelasDeB(const Json &estado) {
        // Series come first and counters second, the order in which mismoEstadoYGemelasIntactas
        // writes the expected rows. Only the twin series is taken, but every counter of B is, so a
        // counter wrongly created for B would show up as an extra row.
        Json r = Json::array();
        for (const Json &s : estado.at("series"))
            if (s.at("id") == Json(SB2PgRpc)) r.push_back(s);
        for (const Json &c : estado.at("contadores"))
            if (c.at("empresa_id") == Json(kEmpresaB)) r.push_back(c);
        return r;
    }

    // Both engines end with the same counters and series, and B's twins as they began.
    void mismoEstadoYGemelasIntactas(qx::SqliteBackend &b) {
        // QCOMPARE returns from this helper only, not from the test that called it, so callers use
        // it as their last statement.
        const Json estado = estadoPg();
        // Comparing dumps as QString makes a failure print both states in readable form.
        QCOMPARE(qs(estadoSqlite(b).dump()), qs(estado.dump()));
        // The expected twins are written out, next number 7 and last number 41, because two
        // engines making the same mistake would still agree with each other.
        const Json gemelas =
            Json::parse(R"([{"id":")" + SB2PgRpc + R"(","siguiente_numero":7},{"empresa_id":")" +
                        kEmpresaB + R"(","tipo":"T","ultimo":41}])");
        QCOMPARE(qs(filasGemelasDeB(estado).dump()), qs(gemelas.dump()));
    }

    // Puts the counters and series back to their starting rows.
    void reponerNumeracion() {
        // Reservations are cleared along with the numbers: K1 is used by many cases, and a
        // reservation left from one would hand its old number to the next. The script runs as the
        // owner, since numerosSoloSuben shows that an account may not delete a counter.
        Variables vars;
        QString error, sql = QStringLiteral("DELETE FROM contadores;\nDELETE FROM series;\n"
                                            "DELETE FROM numeros_reservados;\n");
        // Each table adds its inserts to sql and its values to vars; error is looked at once,
        // after the loop, before anything is sent.
        for (const auto &[tabla, filas] : numeracionInicial().items())
            sql += sqlInsertarFilas(esquema_, tabla, filas, qs(tabla), vars, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto r = servidor_.ejecutar(BDPgRpc, sql, Sesion::propietario(), vars);
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }

    // Gives each case an engine of its own in memory, with the same rows PostgreSQL starts from.
    // The group with the companies goes in before the counters and series that refer to them.
    std::unique_ptr<qx::SqliteBackend> embebido() {
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const Json *grupo : {&filasInicialesPgRpc(), &numeracionInicial()})
            for (const auto &[tabla, filas] : grupo->items()) b->insertar(tabla, filas, false);
        return b;
    }

    // Makes the call veces times under the given session and turns the outcome into the shape that
    // llamarSqlite also returns.
    Json llamarPg(const QString &nombre, const Json &params, int veces, const Sesion &sesion) {
        const auto r = rpc_->llamar(nombre.toStdString(), params, sesion, veces);
        return resultado(r.valores, r.codigo, r.mensaje);
    }

    // Repeats the call and stops at the first error, keeping the values already handed out, so the
    // result can be set beside that of llamarPg. An exception becomes the error entry instead of
    // ending the test.
    static Json llamarSqlite(qx::SqliteBackend &b, const QString &nombre, const Json &params,
                             int veces) {
        Json valores = Json::array();
        for (int i = 0; i < veces; ++i) {
            try {
                valores.push_back(qxtest::esperar(b.rpc(nombre.toStdString(), params)));
            } catch (const qx::BackendError &e) {
                return resultado(valores, qs(e.code()), qs(e.message()));
            }
        }
        return resultado(valores, {}, {});
    }

private Q_SLOTS:
    void initTestCase() {
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgRpc, false, filasInicialesPgRpc()));
    }
    void cleanupTestCase() { detener(); }
    // Qt Test runs this before every data row, not just once per test function, so each row meets
    // the counters at their starting values.
    void init() { reponerNumeracion(); }

    // The same calls on both engines, company A's account on PostgreSQL: the same
    // values or the same error, and the same counters and series afterwards.
    void ambosMotoresResponden_data() {
        // Parameters and expected values travel as JSON text, which ambosMotoresResponden parses.
        // The number of calls matters: one call shows where numbering starts, and a second or
        // third shows whether a number was really spent.
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("params");
        QTest::addColumn<int>("veces");
        QTest::addColumn<QString>("valores");  // handed out before the error, if any
        QTest::addColumn<QString>("codigo");   // the error, or empty
        QTest::addColumn<QString>("mensaje");
        auto empresaTipo = [](const std::string &empresa, const char *tipo) {
            return qs(Json{{"p_empresa_id", empresa}, {"p_tipo", tipo}}.dump());
        };
        auto serie = [](const Json &id) { return qs(Json{{"p_serie_id", id}}.dump()); };
        const char *falta = "Falta el parámetro ";

        // There is no F counter among the starting rows, so the first call has to create it and
        // answer 1.
        QTest::newRow("contador nuevo empieza en 1")
            << "consumir_numero" << empresaTipo(kEmpresaA, "F") << 3 << "[1,2,3]"
            << ""
            << "";
        QTest::newRow("contador existente sigue")
            << "consumir_numero" << empresaTipo(kEmpresaA, "T") << 2 << "[42,43]"
            << ""
            << "";
        QTest::newRow("código con acentos y espacios")
            << "consumir_numero" << empresaTipo(kEmpresaA, "pedidos cita ñ") << 2 << "[1,2]"
            << ""
            << "";
        // A series answers its stored next number and then moves on: 7, 8 and 9 are given and 10
        // is left as the next one.
        QTest::newRow("serie da su número y avanza")
            << "consumir_numero_serie" << serie(SAPgRpc) << 3 << "[7,8,9]"
            << ""
            << "";
        // A next number of null counts as 1, so the calls give 1 and then 2.
        QTest::newRow("serie sin número empieza en 1")
            << "consumir_numero_serie" << serie(SN) << 2 << "[1,2]"
            << ""
            << "";
        // PostgreSQL compares uuids by value, whatever the case of their letters; the embedded
        // engine has to find the same series from the upper-case text.
        QTest::newRow("serie en mayúsculas")
            << "consumir_numero_serie" << serie(qs(SAPgRpc).toUpper().toStdString()) << 1 << "[7]"
            << ""
            << "";
        QTest::newRow("serie inexistente")
            << "consumir_numero_serie" << serie("5a000000-0000-4000-8000-0000000000ff") << 1 << "[]"
            << "P0001"
            << "Serie no encontrada";
        // A parameter left out and one sent as null must give the same code and the same message,
        // hence this row and the next.
        QTest::newRow("sin empresa")
            << "consumir_numero" << qs(Json{{"p_tipo", "F"}}.dump()) << 1 << "[]"
            << "23502" << QString(falta) + "p_empresa_id";
        QTest::newRow("empresa nula")
            << "consumir_numero" << qs(Json{{"p_empresa_id", nullptr}, {"p_tipo", "F"}}.dump()) << 1
            << "[]"
            << "23502" << QString(falta) + "p_empresa_id";
        QTest::newRow("sin tipo") << "consumir_numero"
                                  << qs(Json{{"p_empresa_id", kEmpresaA}}.dump()) << 1 << "[]"
                                  << "23502" << QString(falta) + "p_tipo";
        QTest::newRow("empresa no uuid") << "consumir_numero" << empresaTipo("1", "F") << 1 << "[]"
                                         << "22P02"
                                         << "invalid input syntax for type uuid: \"1\"";
        // The text has to be handled as one value: it comes back whole inside the uuid error, and
        // the state check afterwards still reads the series table.
        QTest::newRow("serie no uuid")
            << "consumir_numero_serie" << serie("x'; DROP TABLE series; --") << 1 << "[]"
            << "22P02"
            << "invalid input syntax for type uuid: \"x'; DROP TABLE series; --\"";
        QTest::newRow("serie nula") << "consumir_numero_serie" << serie(nullptr) << 1 << "[]"
                                    << "23502" << QString(falta) + "p_serie_id";
        QTest::newRow("serie sin parámetros") << "consumir_numero_serie"
                                              << "{}" << 1 << "[]"
                                              << "23502" << QString(falta) + "p_serie_id";
        // With the key of the record numbered, a repeated call (its answer lost) gets the
        // same number and spends none.
        QTest::newRow("con clave, contador nuevo")
            << "consumir_numero"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", "F"}, {"p_clave", K1}}.dump()) << 3
            << "[1,1,1]"
            << ""
            << "";
        // The counter stands at 41, so the first call takes 42, and the second finds the
        // reservation for K1 and answers 42 again instead of 43.
        QTest::newRow("con clave, contador existente")
            << "consumir_numero"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", "T"}, {"p_clave", K1}}.dump()) << 2
            << "[42,42]"
            << ""
            << "";
        QTest::newRow("con clave, serie")
            << "consumir_numero_serie" << qs(Json{{"p_serie_id", SAPgRpc}, {"p_clave", K1}}.dump())
            << 3 << "[7,7,7]"
            << ""
            << "";
        // Null means no key at all, not a key shared by all such calls, so the second call moves
        // on to 43.
        QTest::newRow("clave nula es sin clave")
            << "consumir_numero"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", "T"}, {"p_clave", nullptr}}.dump())
            << 2 << "[42,43]"
            << ""
            << "";
        QTest::newRow("clave no uuid")
            << "consumir_numero"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", "F"}, {"p_clave", "1; --"}}.dump())
            << 1 << "[]"
            << "22P02"
            << "invalid input syntax for type uuid: \"1; --\"";
        // Chaptered budgets: one more than the greater of the counter (8) and the highest
        // stored number (12).
        const Json presupuesto = {{"p_empresa_id", kEmpresaA}};
        // Going by the counter alone would give 9, below a number already stored; the larger of 8
        // and 12 is 12, so the calls give 13, 14 and 15.
        QTest::newRow("presupuesto sigue al mayor guardado")
            << "consumir_numero_presupuesto" << qs(presupuesto.dump()) << 3 << "[13,14,15]"
            << ""
            << "";
        QTest::newRow("presupuesto con clave")
            << "consumir_numero_presupuesto"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_clave", K1}}.dump()) << 3 << "[13,13,13]"
            << ""
            << "";
        // The key is present here, to show that it does not stand in for the company.
        QTest::newRow("presupuesto sin empresa")
            << "consumir_numero_presupuesto" << qs(Json{{"p_clave", K1}}.dump()) << 1 << "[]"
            << "23502" << QString(falta) + "p_empresa_id";
        QTest::newRow("presupuesto, clave no uuid")
            << "consumir_numero_presupuesto"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_clave", "x"}}.dump()) << 1 << "[]"
            << "22P02"
            << "invalid input syntax for type uuid: \"x\"";
        // Raising counters after an import: the type's own counter, a series of the
        // company with that prefix and type, another serie under its own text; only up.
        auto subir = [](const char *tipo, Json serie, Json minimo) {
            // A null serie or minimo leaves the parameter out of the call instead of sending null;
            // the row without a minimum relies on this to get the missing parameter error.
            Json p = {{"p_empresa_id", kEmpresaA}, {"p_tipo", tipo}};
            if (!serie.is_null()) p["p_serie"] = serie;
            if (!minimo.is_null()) p["p_minimo"] = minimo;
            return qs(p.dump());
        };
        // anterior is the last number before the call and ultimo the one after it. The second call
        // finds 12 and stays at 12, so repeating a raise adds nothing.
        QTest::newRow("subir contador nuevo")
            << "subir_contador" << subir("factura", "F", 12) << 2
            << R"([{"ultimo":12,"anterior":0},{"ultimo":12,"anterior":12}])"
            << ""
            << "";
        // Answers speak of the last number given, also for a series: the next number is 7, so
        // anterior is 6, and the raise to 10 makes 10 the last.
        QTest::newRow("subir serie de la empresa")
            << "subir_contador" << subir("factura", "A", 10) << 2
            << R"([{"ultimo":10,"anterior":6},{"ultimo":10,"anterior":10}])"
            << ""
            << "";
        // The imported maximum equal to the last number given (6) and to the next (7).
        QTest::newRow("subir serie al último dado")
            << "subir_contador" << subir("factura", "A", 6) << 1 << R"([{"ultimo":6,"anterior":6}])"
            << ""
            << "";
        // The minimum is a number already used, not the next to give. Raising to 7 therefore makes
        // 7 the last number, and the second call reports 7 as anterior.
        QTest::newRow("subir serie a su siguiente")
            << "subir_contador" << subir("factura", "A", 7) << 2
            << R"([{"ultimo":7,"anterior":6},{"ultimo":7,"anterior":7}])"
            << ""
            << "";
        // A minimum of 3 lies below the last number given, 6, so both fields stay at 6.
        QTest::newRow("subir serie ya por encima")
            << "subir_contador" << subir("factura", "A", 3) << 1 << R"([{"ultimo":6,"anterior":6}])"
            << ""
            << "";
        // A series whose next number is null has given none yet, so anterior is 0.
        QTest::newRow("subir serie sin número")
            << "subir_contador" << subir("factura", "N", 4) << 1 << R"([{"ultimo":4,"anterior":0}])"
            << ""
            << "";
        // anterior is 0 although company A has a counter of type T at 41: a ticket serie named T
        // is not counted in that row. Had it been, the answer would have stayed at 41.
        QTest::newRow("subir tickets") << "subir_contador" << subir("ticket", "T", 30) << 1
                                       << R"([{"ultimo":30,"anterior":0}])"
                                       << ""
                                       << "";
        // The prefix A exists as a series, but the type does not match it, so the count starts
        // from 0 instead of from the 6 of that series.
        QTest::newRow("subir serie de otro tipo")
            << "subir_contador" << subir("albaran", "A", 5) << 1 << R"([{"ultimo":5,"anterior":0}])"
            << ""
            << "";
        QTest::newRow("subir serie sin contador propio")
            << "subir_contador" << subir("factura", "R", 1) << 1 << R"([{"ultimo":1,"anterior":0}])"
            << ""
            << "";
        // A blank serie starts from 0 as well. It is not company A's PC counter, which stands at 8
        // and would have kept the answer at 8.
        QTest::newRow("subir serie vacía") << "subir_contador" << subir("presupuesto", " ", 7) << 1
                                           << R"([{"ultimo":7,"anterior":0}])"
                                           << ""
                                           << "";
        QTest::newRow("subir sin mínimo")
            << "subir_contador" << subir("factura", "F", nullptr) << 1 << "[]"
            << "23502" << QString(falta) + "p_minimo";
        QTest::newRow("subir mínimo negativo")
            << "subir_contador" << subir("factura", "F", -1) << 1 << "[]"
            << "22023"
            << "El número mínimo no puede ser negativo";
        QTest::newRow("subir tipo desconocido")
            << "subir_contador" << subir("pedido", "F", 1) << 1 << "[]"
            << "22023"
            << "Tipo de documento no válido: pedido";
        // A key does not change the outcome for an unknown series: the error is the same as
        // without one.
        QTest::newRow("clave en serie inexistente")
            << "consumir_numero_serie"
            << qs(Json{{"p_serie_id", "5a000000-0000-4000-8000-0000000000ff"}, {"p_clave", K1}}
                      .dump())
            << 1 << "[]"
            << "P0001"
            << "Serie no encontrada";
    }
    void ambosMotoresResponden() {
        QFETCH(QString, nombre);
        QFETCH(QString, params);
        QFETCH(int, veces);
        QFETCH(QString, valores);
        QFETCH(QString, codigo);
        QFETCH(QString, mensaje);
        const Json cuerpo = Json::parse(params.toStdString());
        // The expected outcome is built by the function that shapes both real ones, so the three
        // dumps differ only if the values, code or message do.
        const Json esperado = resultado(Json::parse(valores.toStdString()), codigo, mensaje);

        const Json pg = llamarPg(nombre, cuerpo, veces, Sesion::cuenta(qs(kCuentaA)));
        auto b = embebido();
        const Json sqlite = llamarSqlite(*b, nombre, cuerpo, veces);

        // PostgreSQL is held to the written values first and the embedded engine to PostgreSQL's
        // answer second, so a failure tells which side moved away.
        QCOMPARE(qs(pg.dump()), qs(esperado.dump()));
        QCOMPARE(qs(sqlite.dump()), qs(pg.dump()));
        // Equal answers are not enough: an engine could return the right number and store another,
        // or leave a reservation the other does not have.
        mismoEstadoYGemelasIntactas(*b);
    }

    // One key (a charge's ticket id) numbered in one series and then, tried again after
    // its series changed, in another: the second series gives its own number, never the
    // number the key holds in the first; each series keeps its reservation.
    void claveEnOtraSerie() {
        const Json primera = {{"p_serie_id", SAPgRpc}, {"p_clave", K1}};
        const Json segunda = {{"p_serie_id", SN}, {"p_clave", K1}};
        const Sesion cuenta = Sesion::cuenta(qs(kCuentaA));
        auto b = embebido();
        // The third call goes back to the first series to show that using the key elsewhere did
        // not replace its reservation. The answers are 7, 1 and 7; an 8 at the end would mean that
        // the first reservation was lost.
        for (const Json *p : {&primera, &segunda, &primera}) {
            const QString pg =
                qs(llamarPg(QStringLiteral("consumir_numero_serie"), *p, 1, cuenta).dump());
            QCOMPARE(qs(llamarSqlite(*b, QStringLiteral("consumir_numero_serie"), *p, 1).dump()),
                     pg);
            QCOMPARE(pg, qs(resultado(Json::array({p == &segunda ? 1 : 7}), {}, {}).dump()));
        }
        // The dumps include the reservations, so both engines must hold the same ones for K1,
        // series by series.
        QCOMPARE(qs(estadoSqlite(*b).dump()), qs(estadoPg().dump()));
    }

    // An importer's counter raise that fails once (on PostgreSQL its transaction rolls
    // back after the raise; on the embedded engine the call fails before the data) and is
    // made again: the retry answers the counter as it was before the failed call and
    // raises it once, alike on both engines; company B's twins are left alone.
    void subidaFallidaUnaVez_data() {
        QTest::addColumn<QString>("serie");
        QTest::addColumn<int>("minimo");
        QTest::addColumn<QString>("valores");
        // Each row expects the values of a first raise. If the failed call had left its mark,
        // anterior would be 12 in this row, 10 in the next and 7 in the last.
        QTest::newRow("contador nuevo") << "F" << 12 << R"([{"ultimo":12,"anterior":0}])";
        QTest::newRow("serie de la empresa") << "A" << 10 << R"([{"ultimo":10,"anterior":6}])";
        QTest::newRow("serie a su siguiente") << "A" << 7 << R"([{"ultimo":7,"anterior":6}])";
    }
    void subidaFallidaUnaVez() {
        QFETCH(QString, serie);
        QFETCH(int, minimo);
        QFETCH(QString, valores);
        const Json params = {{"p_empresa_id", kEmpresaA},
                             {"p_tipo", "factura"},
                             {"p_serie", serie.toStdString()},
                             {"p_minimo", minimo}};
        const Variables vars{{QStringLiteral("a"), qs(kEmpresaA)},
                             {QStringLiteral("u"), qs(kCuentaA)},
                             {QStringLiteral("s"), serie},
                             {QStringLiteral("m"), QString::number(minimo)}};
        // The script takes on the role and the claim itself with SET LOCAL, so that the raise and
        // the division by zero share one transaction. After that error PostgreSQL has nothing to
        // commit, even though a COMMIT follows, and the raise is undone.
        const auto fallida = servidor_.ejecutar(
            BDPgRpc,
            QStringLiteral("BEGIN;\nSET LOCAL ROLE authenticated;\n"
                           "SET LOCAL request.jwt.claim.sub = :'u';\n"
                           "SELECT subir_contador(:'a', 'factura', :'s', :'m');\n"
                           "SELECT 1 / 0;\nCOMMIT;\n"),
            {}, vars);
        QVERIFY(!fallida.ok);
        const Json esperado = resultado(Json::parse(valores.toStdString()), {}, {});
        // This is the retry, as a normal call. anterior still shows the value from before the
        // failed attempt, 0 or 6, which proves the rollback.
        const Json pg =
            llamarPg(QStringLiteral("subir_contador"), params, 1, Sesion::cuenta(qs(kCuentaA)));
        QCOMPARE(qs(pg.dump()), qs(esperado.dump()));

        auto b = embebido();
        // Arms a single failure: the next subir_contador throws and the one after it goes through,
        // which gives the embedded engine the same sequence of failure and retry.
        b->fallos().fallarSiguientes("subir_contador", 1);
        QVERIFY_THROWS_EXCEPTION(qx::BackendError,
                                 qxtest::esperar(b->rpc("subir_contador", params)));
        const Json sqlite = llamarSqlite(*b, QStringLiteral("subir_contador"), params, 1);
        QCOMPARE(qs(sqlite.dump()), qs(esperado.dump()));
        mismoEstadoYGemelasIntactas(*b);
    }

    // Numbers only go up and are never stored twice, on both engines alike: lowering a
    // counter or a series, deleting a counter or storing a number a second time is
    // refused with the same code; the same number in another type or company is not.
    void numerosSoloSuben_data() {
        QTest::addColumn<QString>("sql");         // on PostgreSQL, as company A's account
        // The step is a small JSON object: its update, delete or insert key names the table, and
        // the other keys give the filter, the new values or the row. An empty codigo means that
        // the step must be accepted.
        QTest::addColumn<QString>("pasoSqlite");  // the same on the embedded engine
        QTest::addColumn<QString>("codigo");
        // The counter is at 41, so writing 3 would let the numbers from 4 to 41 be given again.
        QTest::newRow("bajar un contador")
            << "UPDATE contadores SET ultimo = 3 WHERE empresa_id = :'a' AND tipo = 'T'"
            << R"({"update":"contadores","tipo":"T","valores":{"ultimo":3}})"
            << "23514";
        // The series would give 7 next, and going back to 2 would repeat numbers. The id written
        // in the JSON has to stay equal to SAPgRpc, which the SQL gets through the variable s.
        QTest::newRow("bajar una serie")
            << "UPDATE series SET siguiente_numero = 2 WHERE id = :'s'"
            << R"({"update":"series","id":"5a000000-0000-4000-8000-0000000000a1",)"
               R"("valores":{"siguiente_numero":2}})"
            << "23514";
        QTest::newRow("borrar un contador")
            << "DELETE FROM contadores WHERE empresa_id = :'a' AND tipo = 'T'"
            << R"({"delete":"contadores","tipo":"T"})"
            << "23514";
        QTest::newRow("ticket con un número ya dado")
            << "INSERT INTO tickets (id, empresa_id, numero) VALUES (gen_random_uuid(), :'a', "
               "'T2026/0001')"
            << R"({"insert":"tickets","fila":{"numero":"T2026/0001"}})"
            << "23505";
        QTest::newRow("factura con un número ya dado")
            << "INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES (gen_random_uuid(), "
               ":'a', 'factura', 'F2026/0001')"
            << R"({"insert":"documentos","fila":{"tipo":"factura","numero":"F2026/0001"}})"
            << "23505";
        // The control case: the number equals that of the stored invoice but the type differs, so
        // uniqueness has to count the type as well.
        QTest::newRow("el mismo número en otro tipo")
            << "INSERT INTO documentos (id, empresa_id, tipo, numero) VALUES (gen_random_uuid(), "
               ":'a', 'albaran', 'F2026/0001')"
            << R"({"insert":"documentos","fila":{"tipo":"albaran","numero":"F2026/0001"}})"
            << "";
        // Number 12 belongs to the budget in the starting rows, so this case needs nothing from
        // the rows that the test adds.
        QTest::newRow("presupuesto con un número ya dado")
            << "INSERT INTO presupuestos_capitulados (id, empresa_id, numero) VALUES "
               "(gen_random_uuid(), :'a', 12)"
            << R"({"insert":"presupuestos_capitulados","fila":{"numero":12}})"
            << "23505";
    }
    void numerosSoloSuben() {
        QFETCH(QString, sql);
        QFETCH(QString, pasoSqlite);
        QFETCH(QString, codigo);
        // These rows are what the attempts collide with. They go in before the script changes
        // role, so company A's account performs only the attempt itself.
        const QString numerados = QStringLiteral(
            "INSERT INTO tickets (id, empresa_id, numero) VALUES (gen_random_uuid(), :'a', "
            "'T2026/0001');\nINSERT INTO documentos (id, empresa_id, tipo, numero) VALUES "
            "(gen_random_uuid(), :'a', 'factura', 'F2026/0001');\n");
        const Variables vars{{QStringLiteral("a"), qs(kEmpresaA)},
                             {QStringLiteral("s"), qs(SAPgRpc)}};
        // One call: the rows above and the attempt roll back together.
        const auto r =
            servidor_.ejecutar(BDPgRpc,
                               QStringLiteral("BEGIN;\n") + numerados +
                                   QStringLiteral("SET LOCAL ROLE authenticated;\nSET LOCAL "
                                                  "request.jwt.claim.sub = :'u';\n") +
                                   sql + QStringLiteral(";\nROLLBACK;\n"),
                               {}, [&] {
                                   // Adds the account's id to a copy of vars, under the name that
                                   // the claim line of the script reads.
                                   Variables v = vars;
                                   v.insert(QStringLiteral("u"), qs(kCuentaA));
                                   return v;
                               }());
        // Success becomes an empty string, so accepted and refused steps are checked by the same
        // comparison.
        QCOMPARE(r.ok ? QString() : r.codigo, codigo);

        // No transaction is needed on this side, because the engine and its rows disappear at the
        // end of the case.
        auto b = embebido();
        b->insertar(
            "tickets",
            Json{{{"id", qx::nuevoUuid()}, {"empresa_id", kEmpresaA}, {"numero", "T2026/0001"}}},
            false);
        b->insertar("documentos",
                    Json{{{"id", qx::nuevoUuid()},
                          {"empresa_id", kEmpresaA},
                          {"tipo", "factura"},
                          {"numero", "F2026/0001"}}},
                    false);
        const Json paso = Json::parse(pasoSqlite.toStdString());
        QString enSqlite;
        try {
            // The company filter is always set, and tipo or id only if the step has it, to match
            // the WHERE of the SQL. For the counter this leaves exactly company A's T row.
            if (paso.contains("update")) {
                Query donde(paso.at("update").get<std::string>());
                donde.eq("empresa_id", kEmpresaA);
                if (paso.contains("tipo")) donde.eq("tipo", paso.at("tipo").get<std::string>());
                if (paso.contains("id")) donde.eq("id", paso.at("id").get<std::string>());
                qxtest::esperar(b->update(std::move(donde), paso.at("valores")));
            } else if (paso.contains("delete")) {
                Query donde(paso.at("delete").get<std::string>());
                donde.eq("empresa_id", kEmpresaA).eq("tipo", paso.at("tipo").get<std::string>());
                qxtest::esperar(b->remove(std::move(donde)));
            } else {
                // The new row gets a fresh id, so a 23505 can only come from its number.
                Json fila = paso.at("fila");
                fila["id"] = qx::nuevoUuid();
                fila["empresa_id"] = kEmpresaA;
                b->insertar(paso.at("insert").get<std::string>(), Json::array({fila}), false);
            }
        } catch (const qx::BackendError &e) {
            enSqlite = qs(e.code());
        }
        QCOMPARE(enSqlite, codigo);
    }

    // Creating a chaptered budget numbers and stores it in one transaction, on both
    // engines alike: repeated (its answer lost), the same budget and number; an insert
    // that fails (the id is another company's budget) takes no number and reserves none.
    void crearPresupuestoCapitulado_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("veces");
        QTest::addColumn<QString>("numeros");  // the numbers of the rows answered
        QTest::addColumn<QString>("codigo");   // the error, or empty
        QTest::addColumn<int>("contador");     // company A's budget counter afterwards
        // The first call takes 13, one above the stored 12, and the second finds the budget by its
        // id and answers the same row. The counter therefore ends at 13, not at 14.
        QTest::newRow("nuevo y repetido") << qs(K1) << 2 << "[13,13]"
                                          << "" << 13;
        // The insert meets the id of a budget of B and fails after a number was due. The counter
        // must still read 8, which shows that number and row are kept or dropped together.
        QTest::newRow("id de otra empresa") << qs(PBPgRpc) << 1 << "[]"
                                            << "23505" << 8;
    }
    void crearPresupuestoCapitulado() {
        QFETCH(QString, id);
        QFETCH(int, veces);
        QFETCH(QString, numeros);
        QFETCH(QString, codigo);
        QFETCH(int, contador);
        // The budget is sent without a number: the procedure chooses it and returns it in the
        // stored row.
        const Json cuerpo = {{"p_empresa_id", kEmpresaA},
                             {"p_presupuesto",
                              {{"id", id.toStdString()},
                               {"titulo", "Reforma del baño"},
                               {"capitulos", Json::array({{{"titulo", "Albañilería"}}})}}}};
        // Takes the number of each answered row. A row with another title turns the whole result
        // into a text, which cannot equal the expected list, so answering with someone else's
        // budget fails the case.
        const auto numerosDe = [](const Json &r) {
            Json n = Json::array();
            for (const Json &fila : r.at("valores")) {
                if (fila.value("titulo", "") != "Reforma del baño") return Json("fila ajena");
                n.push_back(fila.at("numero"));
            }
            return n;
        };
        const Json pg = llamarPg(QStringLiteral("crear_presupuesto_capitulado"), cuerpo, veces,
                                 Sesion::cuenta(qs(kCuentaA)));
        auto b = embebido();
        const Json sqlite =
            llamarSqlite(*b, QStringLiteral("crear_presupuesto_capitulado"), cuerpo, veces);
        for (const Json *r : {&pg, &sqlite}) {
            QCOMPARE(qs(numerosDe(*r).dump()), numeros);
            QCOMPARE(qs(r->contains("error") ? r->at("error").at("codigo").get<std::string>()
                                             : std::string()),
                     codigo);
        }
        // Includes the reservations: after the failed insert neither engine may hold one that the
        // other lacks.
        QCOMPARE(qs(estadoSqlite(*b).dump()), qs(estadoPg().dump()));
        const QString contadorPg =
            servidor_
                .ejecutar(BDPgRpc,
                          QStringLiteral("SELECT ultimo FROM contadores WHERE tipo = 'PC' "
                                         "AND empresa_id = :'e';"),
                          Sesion::propietario(), {{QStringLiteral("e"), qs(kEmpresaA)}})
                .valor();
        QCOMPARE(contadorPg, QString::number(contador));
        // init does not restore budgets, and a row left with number 13 would make later cases
        // start at 14 instead of 13. The company filter protects B's budget in the second data
        // row, where the id is that of B's starting row.
        const auto r = servidor_.ejecutar(
            BDPgRpc,
            QStringLiteral("DELETE FROM presupuestos_capitulados WHERE id = :'id' AND "
                           "empresa_id = :'e';"),
            Sesion::propietario(),
            {{QStringLiteral("id"), id}, {QStringLiteral("e"), qs(kEmpresaA)}});
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }

    // Saving an edited chaptered budget, on both engines alike: stored in one step only
    // over the version its copy was read from ("" for a row stored without one, none for
    // a copy never read); refused, nothing written, over another version or when an item
    // stored as invoiced comes back not invoiced; repeated after a lost answer, answered
    // as stored; a deleted row stored again; another company's id a unique violation.
    void guardarPresupuestoCapitulado_data() {
        QTest::addColumn<QString>("guardada");     // the row stored before, or null
        QTest::addColumn<QString>("presupuesto");  // p_presupuesto
        QTest::addColumn<QString>("base");         // p_version_base
        QTest::addColumn<QString>("respuesta");    // the answer, or the error code
        QTest::addColumn<QString>("despues");      // the title and version stored, or null
        // One invoiced item and one that is not; the refusal cases below change only the first.
        const Json facturadas =
            Json::parse(R"([{"id":"c1","partidas":[{"id":"a","facturada":true},{"id":"b"}]}])");
        // Builds the row stored beforehand. Its title, Viejo, differs from the Nuevo of the saved
        // copy, so the title read afterwards tells whether the save wrote anything.
        const auto fila = [&](Json version) {
            return qs(Json{{"id", PAPgRpc},
                           {"empresa_id", kEmpresaA},
                           {"numero", 40},
                           {"titulo", "Viejo"},
                           {"version", version},
                           {"capitulos", facturadas}}
                          .dump());
        };
        // Builds the copy to be saved, with v2 as its new version. A null version is left out of
        // the object, which is how the case without a new version gets its 23502.
        const auto nuevo = [&](Json capitulos, Json version = "v2") {
            Json p = {{"id", PAPgRpc},
                      {"empresa_id", kEmpresaA},
                      {"numero", 40},
                      {"titulo", "Nuevo"},
                      {"capitulos", capitulos}};
            if (!version.is_null()) p["version"] = version;
            return qs(p.dump());
        };
        const QString guardado = R"({"guardado":true})", rechazado = R"({"guardado":false})";
        const QString nuevoV2 = R"(["Nuevo","v2"])", viejoV1 = R"(["Viejo","v1"])";
        // The base equals the stored version, so nobody saved in between: the row is replaced and
        // takes on v2.
        QTest::newRow("sobre su versión")
            << fila("v1") << nuevo(facturadas) << "\"v1\"" << guardado << nuevoV2;
        QTest::newRow("sobre otra versión")
            << fila("v1") << nuevo(facturadas) << "\"v0\"" << rechazado << viejoV1;
        // An empty base stands for a copy read from a row without a version, so it matches a
        // stored null. In the next row the base v1 does not match that null, and the save is
        // refused.
        QTest::newRow("guardada sin versión, base vacía")
            << fila(nullptr) << nuevo(facturadas) << "\"\"" << guardado << nuevoV2;
        QTest::newRow("guardada sin versión, base con versión")
            << fila(nullptr) << nuevo(facturadas) << "\"v1\"" << rechazado << R"(["Viejo",null])";
        // A null base switches the version check off, and the row is replaced although it has a
        // version.
        QTest::newRow("copia nunca leída")
            << fila("v1") << nuevo(facturadas) << "null" << guardado << nuevoV2;
        // The stored version is already the v2 being saved, so the answer is yes even though the
        // base v1 no longer matches. The title stays Viejo, which shows that nothing was written a
        // second time.
        QTest::newRow("repetida tras perder la respuesta")
            << fila("v2") << nuevo(facturadas) << "\"v1\"" << guardado << R"(["Viejo","v2"])";
        // Only the invoiced flag of item a changes. The base version is right, so the refusal can
        // come only from that flag.
        Json desmarcada = facturadas;
        desmarcada[0]["partidas"][0]["facturada"] = false;
        QTest::newRow("partida facturada sin facturar")
            << fila("v1") << nuevo(desmarcada) << "\"v1\"" << rechazado << viejoV1;
        // Leaving an invoiced item out is accepted; what is refused is sending it back marked as
        // not invoiced.
        QTest::newRow("partida facturada quitada")
            << fila("v1") << nuevo(Json::parse(R"([{"id":"c1","partidas":[{"id":"b"}]}])"))
            << "\"v1\"" << guardado << nuevoV2;
        QTest::newRow("fila borrada")
            << "null" << nuevo(facturadas) << "\"v1\"" << guardado << nuevoV2;
        // The last column is null because it describes the row PAPgRpc, which this case does not
        // create.
        Json ajeno = Json::parse(nuevo(facturadas).toStdString());
        ajeno["id"] = PBPgRpc;
        ajeno.erase("empresa_id");
        QTest::newRow("id de otra empresa") << "null" << qs(ajeno.dump()) << "null"
                                            << "23505"
                                            << "null";
        QTest::newRow("sin versión nueva") << fila("v1") << nuevo(facturadas, nullptr) << "\"v1\""
                                           << "23502" << viejoV1;
        // The object names company B while the call names A; the two must agree, or the answer is
        // 22023.
        Json deB = Json::parse(nuevo(facturadas).toStdString());
        deB["empresa_id"] = kEmpresaB;
        QTest::newRow("fila de otra empresa") << fila("v1") << qs(deB.dump()) << "\"v1\""
                                              << "22023" << viejoV1;
        QTest::newRow("no es un objeto") << fila("v1") << "[1]"
                                         << "\"v1\""
                                         << "22P02" << viejoV1;
    }
    void guardarPresupuestoCapitulado() {
        QFETCH(QString, guardada);
        QFETCH(QString, presupuesto);
        QFETCH(QString, base);
        QFETCH(QString, respuesta);
        QFETCH(QString, despues);
        // Used before the case, in case the row exists, and again by the guard at the end. The
        // delete runs as the owner and does not filter by company.
        const auto borrar = [this] {
            const auto r = servidor_.ejecutar(
                BDPgRpc, QStringLiteral("DELETE FROM presupuestos_capitulados WHERE id = :'id';"),
                Sesion::propietario(), {{QStringLiteral("id"), qs(PAPgRpc)}});
            QVERIFY2(r.ok, qPrintable(r.describir()));
        };
        borrar();
        // Gone whatever the outcome: another case numbering budgets must not find it.
        const auto alFinal = qScopeGuard(borrar);
        auto b = embebido();
        // The text null parses to a JSON null, meaning that no row is stored beforehand.
        const Json antes = Json::parse(guardada.toStdString());
        if (!antes.is_null()) {
            const auto r = insertarFilas(servidor_, BDPgRpc, esquema_, "presupuestos_capitulados",
                                         Json::array({antes}), Sesion::propietario());
            QVERIFY2(r.ok, qPrintable(r.describir()));
            b->insertar("presupuestos_capitulados", antes, false);
        }
        // A base of null is sent as an explicit null parameter, not left out.
        const Json cuerpo = {{"p_empresa_id", kEmpresaA},
                             {"p_presupuesto", Json::parse(presupuesto.toStdString())},
                             {"p_version_base", Json::parse(base.toStdString())}};
        const QString nombre = QStringLiteral("guardar_presupuesto_capitulado");
        const Json pg = llamarPg(nombre, cuerpo, 1, Sesion::cuenta(qs(kCuentaA)));
        const Json sqlite = llamarSqlite(*b, nombre, cuerpo, 1);
        // Each engine's outcome is reduced to one text, the error code or the first answer, so the
        // same expected column serves both kinds of case.
        for (const Json *r : {&pg, &sqlite}) {
            const QString obtenido = r->contains("error")
                                         ? qs(r->at("error").at("codigo").get<std::string>())
                                         : qs(r->at("valores").at(0).dump());
            QCOMPARE(obtenido, respuesta);
        }
        // Returns the row as an array in a fixed field order, or a JSON null when there is none.
        // The chapters, number and company are read too, so the engines are compared on more than
        // the title and version that the table lists.
        const Json filaPg = consultarJson(
            servidor_, BDPgRpc,
            QStringLiteral("SELECT coalesce((SELECT json_build_array(titulo, version, capitulos, "
                           "numero, empresa_id) FROM presupuestos_capitulados WHERE id = '%1'), "
                           "'null');")
                .arg(qs(PAPgRpc)));
        const Json filasSqlite = b->seleccionar(
            Query("presupuestos_capitulados", "titulo, version, capitulos, numero, empresa_id")
                .eq("id", PAPgRpc));
        Json filaSqlite;
        if (!filasSqlite.empty()) {
            const Json &f = filasSqlite.at(0);
            // The embedded engine answers objects, so the fields are put by hand into the order of
            // the json_build_array above. Without a row, filaSqlite stays null and matches the
            // null that PostgreSQL gives.
            filaSqlite = Json::array(
                {f["titulo"], f["version"], f["capitulos"], f["numero"], f["empresa_id"]});
        }
        QCOMPARE(qs(filaSqlite.dump()), qs(filaPg.dump()));
        Json tituloYVersion;
        if (!filaPg.is_null()) tituloYVersion = Json::array({filaPg[0], filaPg[1]});
        QCOMPARE(qs(tituloYVersion.dump()), despues);
    }

    // Each procedure checks the caller's company; callers that bypass row security
    // (service_role) number any company; anon may not call them. A refused call
    // changes nothing.
    void empresaDelLlamante_data() {
        // The role is carried as an int and cast back to Sesion::Rol when the step is built. The
        // uid is empty for the service and anonymous roles, which act without an account.
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("esperado");  // the value, or the error code
        QTest::addColumn<QString>("mensaje");
        const int cuenta = int(Sesion::Rol::Autenticado), servicio = int(Sesion::Rol::Servicio),
                  anonimo = int(Sesion::Rol::Anonimo);
        auto contador = [](const std::string &e) {
            return qs(Json{{"p_empresa_id", e}, {"p_tipo", "F"}}.dump());
        };
        auto serie = [](const std::string &id) { return qs(Json{{"p_serie_id", id}}.dump()); };
        // Adds K1 to a call. A refused call with a key must not leave a reservation either, and
        // the state compared before and after includes that table.
        auto conClave = [](const QString &params) {
            Json p = Json::parse(params.toStdString());
            p["p_clave"] = K1;
            return qs(p.dump());
        };

        QTest::newRow("cuenta de A, contador de B, con clave")
            << cuenta << qs(kCuentaA) << "consumir_numero" << conClave(contador(kEmpresaB))
            << "42501"
            << "No se pueden consumir números de otra empresa";
        QTest::newRow("cuenta de A, serie de B, con clave")
            << cuenta << qs(kCuentaA) << "consumir_numero_serie" << conClave(serie(SBPgRpc))
            << "42501"
            << "La serie es de otra empresa";
        QTest::newRow("cuenta de B, serie de B, con clave")
            << cuenta << qs(kCuentaB) << "consumir_numero_serie" << conClave(serie(SBPgRpc)) << "3"
            << "";
        QTest::newRow("cuenta de A, presupuestos de B")
            << cuenta << qs(kCuentaA) << "consumir_numero_presupuesto"
            << qs(Json{{"p_empresa_id", kEmpresaB}}.dump()) << "42501"
            << "No se pueden consumir números de otra empresa";
        QTest::newRow("cuenta de A, guardar presupuesto de B")
            << cuenta << qs(kCuentaA) << "guardar_presupuesto_capitulado"
            << qs(Json{{"p_empresa_id", kEmpresaB},
                       {"p_presupuesto", {{"id", PBPgRpc}, {"titulo", "Mío"}, {"version", "v9"}}}}
                      .dump())
            << "42501"
            << "No se pueden guardar presupuestos de otra empresa";
        // Company B has no PC counter, and its only budget has no number, so its first number is
        // 1; company A's 12 must not count.
        QTest::newRow("cuenta de B, presupuestos de B")
            << cuenta << qs(kCuentaB) << "consumir_numero_presupuesto"
            << qs(Json{{"p_empresa_id", kEmpresaB}}.dump()) << "1"
            << "";
        // Here PostgreSQL itself refuses, for lack of permission on the function, before the
        // company check of the procedure can run. Hence the different message under the same code.
        QTest::newRow("anónimo, presupuestos")
            << anonimo << ""
            << "consumir_numero_presupuesto" << qs(Json{{"p_empresa_id", kEmpresaA}}.dump())
            << "42501"
            << "permission denied for function consumir_numero_presupuesto";
        QTest::newRow("cuenta de A, subir contadores de B")
            << cuenta << qs(kCuentaA) << "subir_contador"
            << qs(Json{{"p_empresa_id", kEmpresaB}, {"p_tipo", "factura"}, {"p_minimo", 9}}.dump())
            << "42501"
            << "No se pueden cambiar contadores de otra empresa";
        QTest::newRow("anónimo, subir contadores")
            << anonimo << ""
            << "subir_contador"
            << qs(Json{{"p_empresa_id", kEmpresaA}, {"p_tipo", "factura"}, {"p_minimo", 9}}.dump())
            << "42501"
            << "permission denied for function subir_contador";
        QTest::newRow("cuenta de A, contador de B")
            << cuenta << qs(kCuentaA) << "consumir_numero" << contador(kEmpresaB) << "42501"
            << "No se pueden consumir números de otra empresa";
        QTest::newRow("cuenta de A, serie de B")
            << cuenta << qs(kCuentaA) << "consumir_numero_serie" << serie(SBPgRpc) << "42501"
            << "La serie es de otra empresa";
        QTest::newRow("cuenta de B, contador de B")
            << cuenta << qs(kCuentaB) << "consumir_numero" << contador(kEmpresaB) << "1"
            << "";
        QTest::newRow("cuenta de B, serie de B")
            << cuenta << qs(kCuentaB) << "consumir_numero_serie" << serie(SBPgRpc) << "3"
            << "";
        // An account without an employee row has no company, so it is refused for company A too.
        QTest::newRow("cuenta sin empleado, contador")
            << cuenta << qs(UXPgRpc) << "consumir_numero" << contador(kEmpresaA) << "42501"
            << "No se pueden consumir números de otra empresa";
        QTest::newRow("cuenta sin empleado, serie")
            << cuenta << qs(UXPgRpc) << "consumir_numero_serie" << serie(SAPgRpc) << "42501"
            << "La serie es de otra empresa";
        QTest::newRow("servicio, contador de B") << servicio << ""
                                                 << "consumir_numero" << contador(kEmpresaB) << "1"
                                                 << "";
        QTest::newRow("servicio, serie de B") << servicio << ""
                                              << "consumir_numero_serie" << serie(SBPgRpc) << "3"
                                              << "";
        // The service role passes the company check, so a company that does not exist is stopped
        // only by the foreign key of contadores.
        QTest::newRow("servicio, empresa inexistente")
            << servicio << ""
            << "consumir_numero" << contador("99999999-9999-4999-8999-999999999999") << "23503"
            << "insert or update on table \"contadores\" violates foreign key constraint "
               "\"contadores_empresa_id_fkey\"";
        QTest::newRow("anónimo, contador") << anonimo << ""
                                           << "consumir_numero" << contador(kEmpresaA) << "42501"
                                           << "permission denied for function consumir_numero";
        QTest::newRow("anónimo, serie") << anonimo << ""
                                        << "consumir_numero_serie" << serie(SAPgRpc) << "42501"
                                        << "permission denied for function consumir_numero_serie";
    }
    void empresaDelLlamante() {
        QFETCH(int, rol);
        QFETCH(QString, uid);
        QFETCH(QString, nombre);
        QFETCH(QString, params);
        QFETCH(QString, esperado);
        QFETCH(QString, mensaje);
        // The state before, the call, and the state after, in one session.
        Guion g;
        // sentencia can report through codigo that the parameters are not usable; it must stay
        // empty, because otherwise the refusal would not come from the database.
        QString codigo;
        // paso gives back the position of the step, used below to pick its result. The state is
        // read as the owner, so row security cannot hide a change made to another company's rows.
        const int antes = g.paso(Sesion::propietario(), sqlEstado());
        const int llamada =
            g.paso(Sesion{static_cast<Sesion::Rol>(rol), uid},
                   rpc_->sentencia(nombre.toStdString(), Json::parse(params.toStdString()),
                                   QStringLiteral("cuerpo"), g.variables(), codigo));
        const int despues = g.paso(Sesion::propietario(), sqlEstado());
        QVERIFY(codigo.isEmpty());
        const auto r = servidor_.ejecutar(BDPgRpc, g);
        // One result is needed for each step; with fewer, the saved positions would point to the
        // wrong outcome or past the end.
        QCOMPARE(int(r.size()), g.tamano());
        QVERIFY2(r[antes].ok && r[despues].ok,
                 qPrintable(r[antes].describir() + r[despues].describir()));
        // A call that succeeds must also change the state, and a refused one must leave the text
        // identical. If a call expected to fail gets through, its value does not match the code
        // and the case fails here.
        if (r[llamada].ok) {
            QCOMPARE(r[llamada].salida.trimmed(), esperado);
            QVERIFY(r[despues].salida != r[antes].salida);
        } else {
            QCOMPARE(r[llamada].codigo, esperado);
            QCOMPARE(r[llamada].mensaje, mensaje);
            QCOMPARE(r[despues].salida, r[antes].salida);
        }
    }

    // Eight sessions at once, each calling the procedure many times: every value is
    // handed out exactly once and the counter ends at the last one. The counter row
    // does not exist at the start, so the first calls also race to create it. The
    // sessions wait behind an advisory lock until all eight are connected, so their
    // calls really overlap.
    // With one key for every call, every session gets the same number, taken once.
    void sinNumerosRepetidos_data() {
        QTest::addColumn<QString>("llamada");
        QTest::addColumn<int>("primero");
        QTest::addColumn<QString>("final");  // the counter or series afterwards, as one value
        QTest::addColumn<bool>("unaClave");
        // With 480 calls in all, this counter ends at 480, the series, which starts at 7, at 486,
        // and the budgets, which start at 13, at 492.
        QTest::newRow("contador")
            << "SELECT public.consumir_numero(:'empresa', 'F');" << 1
            << "SELECT ultimo FROM contadores WHERE empresa_id = :'empresa' AND tipo = 'F';"
            << false;
        // A series stores the next number, so one is taken off to get the last number given, the
        // figure that the final check expects.
        QTest::newRow("serie") << "SELECT public.consumir_numero_serie(:'serie');" << 7
                               << "SELECT siguiente_numero - 1 FROM series WHERE id = :'serie';"
                               << false;
        QTest::newRow("presupuestos")
            << "SELECT public.consumir_numero_presupuesto(:'empresa');" << 13
            << "SELECT ultimo FROM contadores WHERE empresa_id = :'empresa' AND tipo = 'PC';"
            << false;
        // The first call to arrive takes 13 and the other 479 must find its reservation, so the
        // counter ends at 13 as well.
        QTest::newRow("presupuestos, una clave")
            << "SELECT public.consumir_numero_presupuesto(:'empresa', :'clave');" << 13
            << "SELECT ultimo FROM contadores WHERE empresa_id = :'empresa' AND tipo = 'PC';"
            << true;
        QTest::newRow("contador, una clave")
            << "SELECT public.consumir_numero(:'empresa', 'F', :'clave');" << 1
            << "SELECT ultimo FROM contadores WHERE empresa_id = :'empresa' AND tipo = 'F';"
            << true;
        QTest::newRow("serie, una clave")
            << "SELECT public.consumir_numero_serie(:'serie', :'clave');" << 7
            << "SELECT siguiente_numero - 1 FROM series WHERE id = :'serie';" << true;
    }
    void sinNumerosRepetidos() {
        QFETCH(QString, llamada);
        QFETCH(int, primero);
        QFETCH(QString, final);
        QFETCH(bool, unaClave);
        constexpr int sesiones = 8;
        constexpr int llamadas = 60;
        const Variables vars{{QStringLiteral("empresa"), qs(kEmpresaA)},
                             {QStringLiteral("serie"), qs(SAPgRpc)},
                             {QStringLiteral("clave"), qs(K1)}};
        // Callers ask for the lock in shared mode: they wait while the gate holds it exclusively,
        // and all of them can hold it at once when it opens. An exclusive request here would let
        // them through one by one, and their calls would not overlap.
        const QString salida = QStringLiteral("SELECT pg_advisory_lock_shared(4242);\n");
        const QString guion = salida + (llamada + QLatin1Char('\n')).repeated(llamadas);

        // The gate: held by the owner's session until every caller waits on it.
        QProcess puerta;
        // The input of this process has to stay open, because the unlock is written to it later.
        // The echo comes after the lock statement, so seeing the word means that the gate is
        // closed.
        servidor_.lanzar(puerta, BDPgRpc,
                         QStringLiteral("SELECT pg_advisory_lock(4242);\n\\echo cerrada\n"),
                         Sesion::propietario(), {}, false);
        // Output may arrive in pieces, so it is collected until the word is complete. Each wait
        // lasts at most 30 seconds.
        QByteArray leido;
        while (!leido.contains("cerrada") && puerta.waitForReadyRead(30000))
            leido += puerta.readAllStandardOutput();
        QVERIFY2(leido.contains("cerrada"), puerta.readAllStandardError().constData());

        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> procesos;
        for (int i = 0; i < sesiones; ++i) {
            procesos.push_back(std::make_unique<QProcess>());
            servidor_.lanzar(*procesos.back(), BDPgRpc, guion, Sesion::cuenta(qs(kCuentaA)), vars);
        }
        QString esperando;
        // Counts the advisory lock requests not yet granted, until all eight callers are waiting.
        // There are at most 300 tries with 50 ms between them, about 15 seconds plus the queries;
        // opening the gate sooner would let the first sessions run alone.
        for (int intento = 0; intento < 300 && esperando != QString::number(sesiones); ++intento) {
            if (intento) QTest::qWait(50);
            esperando =
                servidor_
                    .ejecutar(BDPgRpc, QStringLiteral("SELECT count(*) FROM pg_locks WHERE "
                                                      "locktype = 'advisory' AND NOT granted;"))
                    .valor();
        }
        QCOMPARE(esperando, QString::number(sesiones));
        // Opens the gate. Closing the input then lets this session end, so that terminar can
        // collect its result.
        puerta.write("SELECT pg_advisory_unlock(4242);\n");
        puerta.closeWriteChannel();
        QVERIFY(ServidorPg::terminar(puerta).ok);

        // A multiset keeps repeated values: the one-key cases expect 480 equal numbers, and the
        // others find duplicates by comparing with a plain set.
        std::multiset<int> vistos;
        for (auto &p : procesos) {
            const auto r = ServidorPg::terminar(*p);
            QVERIFY2(r.ok, qPrintable(r.describir()));
            const auto lineas = r.lineas();
            QCOMPARE(lineas.size(), llamadas);
            for (const QString &l : lineas) vistos.insert(l.toInt());
        }
        // The values are sorted, so if the smallest and the largest both equal primero, all 480
        // do. The counter must show the same figure, meaning that the number was spent once.
        if (unaClave) {
            QCOMPARE(int(vistos.size()), sesiones * llamadas);
            QCOMPARE(*vistos.begin(), primero);
            QCOMPARE(*vistos.rbegin(), primero);
            const auto r = servidor_.ejecutar(BDPgRpc, final, Sesion::propietario(), vars);
            QVERIFY2(r.ok, qPrintable(r.describir()));
            QCOMPARE(r.valor().toInt(), primero);
            return;
        }
        const int total = sesiones * llamadas;
        // Together these three checks rule out repeats and gaps: 480 different integers whose
        // smallest is 7 and largest 486 must be every number from 7 to 486.
        QCOMPARE(int(std::set<int>(vistos.begin(), vistos.end()).size()), total);
        QCOMPARE(*vistos.begin(), primero);
        QCOMPARE(*vistos.rbegin(), primero + total - 1);
        // The stored value must agree with the largest number given, or the next caller would
        // repeat a number or skip some.
        const auto r = servidor_.ejecutar(BDPgRpc, final, Sesion::propietario(), vars);
        QVERIFY2(r.ok, qPrintable(r.describir()));
        QCOMPARE(r.valor().toInt(), primero + total - 1);
    }
};

QTEST_GUILESS_MAIN(TestPgRpc)
#include "test_pg_rpc.moc"

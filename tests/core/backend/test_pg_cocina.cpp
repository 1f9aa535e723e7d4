// The charge procedures of the hosted database on a real PostgreSQL 15, side by side
// with the embedded engine's: the same answers and errors for the same calls; another
// company's account cannot claim, read or change the kitchen rows; and two sessions
// charging the same open tables at once get exactly one true per table.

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

// The database name handed to the server start and to every statement run here; the constants
// below are the keys and versions the test rows share.
const QString BDPgCocina = QStringLiteral("quexal");
// V1PgCocina is stored on the tables and V2 on the orders. VXPgCocina is stored on no row, so a
// call that carries it always meets a row with a different version.
const std::string V1PgCocina = "11000000-0000-4000-8000-000000000001";  // versions
const std::string V2 = "12000000-0000-4000-8000-000000000002";
const std::string VXPgCocina = "19000000-0000-4000-8000-000000000009";
const std::string PA = "0d000000-0000-4000-8000-00000000000a";  // A's order
const std::string PB = "0d000000-0000-4000-8000-00000000000b";  // B's order

// Built once, on the first call, and returned by reference, so callers may iterate over it
// directly. The server start and embebido() both take these rows, which gives the two engines the
// same companies and employees.
const Json &filasInicialesPgCocina() {
    static const Json filas = {
        {"empresas",
         {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
        {"empleados",
         {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}},
          {{"id", kCuentaB}, {"empresa_id", kEmpresaB}, {"nombre", "Bea"}}}},
    };
    return filas;
}

// Table 7 of A at V1 and its order PA at V2; table 7 of B at V1 and its order PB.
Json filasCocina() {
    // Both companies get the same doc_id and the same version, so only empresa_id tells the two
    // rows apart. A claim that ignored the company would show up as a change in B's row.
    auto mesa = [](const std::string &e) {
        return Json{
            {"empresa_id", e},
            {"doc_id", "7_interior"},
            {"mesa_numero", 7},
            {"mesa_zona", "interior"},
            {"lineas",
             Json::array({{{"id", "p"}, {"nombre", "Caña"}, {"precio", 2.5}, {"cantidad", 2}}})},
            {"total", 5.0},
            {"impreso", true},
            {"version", V1PgCocina}};
    };
    auto pedido = [](const std::string &e, const std::string &id) {
        return Json{{"id", id},
                    {"empresa_id", e},
                    {"pedido_info", {{"id", id}, {"nombre", "Luis"}}},
                    {"items", Json::array()},
                    {"total", 0.0},
                    {"impreso", true},
                    {"version", V2}};
    };
    return {{"cocina_mesas", {mesa(kEmpresaA), mesa(kEmpresaB)}},
            {"cocina_pedidos", {pedido(kEmpresaA, PA), pedido(kEmpresaB, PB)}}};
}

// A call is a two-element array, [procedure, parameters], so tests can alter a parameter through
// element 1. Without a version the p_version key is left out altogether rather than sent as null;
// this is the call of a device that saw the table as free.
Json mesa(const std::optional<std::string> &version, const std::string &doc = "7_interior") {
    Json p = {{"p_empresa_id", kEmpresaA}, {"p_doc_id", doc}};
    if (version) p["p_version"] = *version;
    return {"cobrar_mesa", p};
}
Json pedido(const std::optional<std::string> &version, const std::string &id = PA) {
    Json p = {{"p_empresa_id", kEmpresaA}, {"p_pedido_id", id}};
    if (version) p["p_version"] = *version;
    return {"cobrar_pedido", p};
}
Json caja(double total, const std::string &metodo) {
    return {"incrementar_caja",
            {{"p_empresa_id", kEmpresaA}, {"p_total", total}, {"p_metodo", metodo}}};
}
// The same for one ticket, which the till adds once.
Json cajaTicket(double total, const std::string &metodo, const Json &ticket) {
    // Element 1 is the parameter object built by caja(). The ticket is taken as Json and not
    // checked here, which lets a row send a text that is no uuid.
    Json c = caja(total, metodo);
    c[1]["p_ticket_id"] = ticket;
    return c;
}
const std::string T1PgCocina = "7a000000-0000-4000-8000-000000000001";  // tickets
const std::string T2PgCocina = "7a000000-0000-4000-8000-000000000002";

// An answer made comparable between the engines: a till row reduced to its totals
// (numbers as reals), anything else as it is.
Json normalizarPgCocina(const Json &v) {
    // Only a till row has total_ventas; booleans and error texts fall through unchanged. Columns
    // other than the four totals are dropped. Reading the counts as double makes 1 and 1.0 both
    // print as 1.0, and nlohmann::json keeps object keys sorted, so the texts can be compared
    // whatever key order an engine gave. Expected values must pass through here too, or 1 would
    // not match 1.0.
    if (v.is_object() && v.contains("total_ventas")) {
        nlohmann::json t = nlohmann::json::object();
        for (const char *k : {"total_ventas", "num_tickets"}) t[k] = v.at(k).get<double>();
        for (const char *k : {"totales_por_metodo", "tickets_por_metodo"})
            for (const auto &[m, x] : v.at(k).items()) t[k][m] = x.get<double>();
        return Json::parse(t.dump());
    }
    return v;
}

}  // namespace

// The server is started once and shared by every test, while init() puts the kitchen and till rows
// back before each test function and each data row. Calls go to PostgreSQL through llamarPg() and
// to a new embedded backend through llamarSqlite(), and both give errors in one text form so that
// answers compare as plain JSON. The members servidor_, esquema_ and rpc_ come from the base class
// and are usable only between iniciar() and detener().
class TestPgCocina : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    void reponer() {
        // Empties only the kitchen and till tables. Companies and employees stay from the start of
        // the run, and so does any employee a test adds.
        auto r = servidor_.ejecutar(
            BDPgCocina,
            QStringLiteral(
                "DELETE FROM cocina_mesas;\nDELETE FROM cocina_pedidos;\nDELETE FROM cajas;\n"
                "DELETE FROM caja_tickets;\n"));
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Kept in a named variable because items() refers to the object it is called on; iterating
        // over filasCocina().items() directly would leave the loop reading a destroyed temporary.
        const Json cocina = filasCocina();
        for (const auto &[tabla, filas] : cocina.items()) {
            // The owner's session is used since the rows belong to both companies; an account of A
            // is refused when it inserts a row of B, as otraEmpresa() expects.
            r = insertarFilas(servidor_, BDPgCocina, esquema_, tabla, filas, Sesion::propietario());
            QVERIFY2(r.ok, qPrintable(r.describir()));
        }
    }
    // Gives each caller its own in-memory engine holding the rows PostgreSQL has after reponer(),
    // so a run of calls starts from the same state on both sides.
    std::unique_ptr<qx::SqliteBackend> embebido() {
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasInicialesPgCocina().items())
            b->insertar(tabla, filas, false);
        const Json cocina = filasCocina();
        for (const auto &[tabla, filas] : cocina.items()) b->insertar(tabla, filas, false);
        return b;
    }
    // Runs one call under the session of the given account, A's by default. A failure becomes a
    // text such as "error P0001: La mesa ha cambiado en otro equipo", and the first value is read
    // only when there is no error code.
    Json llamarPg(const Json &llamada, const std::string &uid = kCuentaA) {
        const auto r =
            rpc_->llamar(llamada.at(0).get<std::string>(), llamada.at(1), Sesion::cuenta(qs(uid)));
        if (!r.codigo.isEmpty())
            return "error " + r.codigo.toStdString() + ": " + r.mensaje.toStdString();
        return normalizarPgCocina(r.valores.at(0));
    }
    // The embedded engine reports a failure by throwing, so the exception is turned into the same
    // text llamarPg() builds. The two formats must stay identical, or every error row would differ
    // between engines.
    static Json llamarSqlite(qx::SqliteBackend &b, const Json &llamada) {
        try {
            return normalizarPgCocina(
                qxtest::esperar(b.rpc(llamada.at(0).get<std::string>(), llamada.at(1))));
        } catch (const qx::BackendError &e) {
            return "error " + e.code() + ": " + e.message();
        }
    }
    // "mesas pedidos" of company A left on PostgreSQL.
    QString restoPg() {
        // One arg() replaces both uses of %1. With the starting rows the answer is "1 1", the same
        // shape restoSqlite() produces.
        return servidor_
            .ejecutar(
                BDPgCocina,
                QStringLiteral(
                    "SELECT (SELECT count(*) FROM cocina_mesas WHERE empresa_id = '%1') || ' ' ||"
                    " (SELECT count(*) FROM cocina_pedidos WHERE empresa_id = '%1');")
                    .arg(qs(kEmpresaA)))
            .valor();
    }
    static QString restoSqlite(qx::SqliteBackend &b) {
        return QStringLiteral("%1 %2")
            .arg(b.seleccionar(Query("cocina_mesas").eq("empresa_id", kEmpresaA)).size())
            .arg(b.seleccionar(Query("cocina_pedidos").eq("empresa_id", kEmpresaA)).size());
    }

private Q_SLOTS:
    void initTestCase() {
        // The companies and employees go in here, once; reponer() relies on them being present
        // when it inserts rows that carry their empresa_id.
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgCocina, false, filasInicialesPgCocina()));
    }
    void cleanupTestCase() { detener(); }
    // Qt Test calls this before each data row as well, so each row of ambosMotoresResponden starts
    // from "1 1" and an empty till.
    void init() { reponer(); }

    // A run of calls by A's account on both engines: each answers the same (given in
    // `esperado`), and the same kitchen rows of A are left ("tables orders").
    void ambosMotoresResponden_data() {
        // Calls and answers travel as JSON text and are parsed again in the test body. Both are
        // arrays, and esperado must hold one answer per call, in the same order.
        QTest::addColumn<QString>("llamadas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("quedan");
        // The parameter type matters: nlohmann's own brace initialisation would read a list of
        // [text, value] pairs as an object with those keys. Converting a finished
        // initializer_list<Json> keeps it an array, even with a single call in it.
        auto lista = [](std::initializer_list<Json> l) { return qs(Json(l).dump()); };
        // The first call matches the stored version and removes the row, hence true. The second
        // finds no row, and with a version given that means someone else has charged it, hence
        // false. Only the order is left: "0 1".
        QTest::newRow("cobrar la mesa cargada dos veces")
            << lista({mesa(V1PgCocina), mesa(V1PgCocina)}) << "[true, false]"
            << "0 1";
        QTest::newRow("cobrar el pedido cargado dos veces")
            << lista({pedido(V2), pedido(V2)}) << "[true, false]"
            << "1 0";
        // The row exists with V1PgCocina but the call carries VXPgCocina. This is an error and not
        // false, and the row must survive it.
        QTest::newRow("mesa cambiada en otro equipo")
            << lista({mesa(VXPgCocina)}) << R"(["error P0001: La mesa ha cambiado en otro equipo"])"
            << "1 1";
        // A call without version says the table was free, yet a row is there, so it is refused
        // with a message different from the changed-version one.
        QTest::newRow("mesa abierta en otro equipo tras elegirla libre")
            << lista({mesa(std::nullopt)})
            << R"(["error P0001: La mesa está abierta en otro equipo"])"
            << "1 1";
        QTest::newRow("pedido cambiado en otro equipo")
            << lista({pedido(VXPgCocina)})
            << R"(["error P0001: El pedido ha cambiado en otro equipo"])"
            << "1 1";
        // No row exists for 3_terraza. Without a version there is nothing to claim and the charge
        // may go on, so true; with a version the row should have been there, so false.
        QTest::newRow("mesa libre sin fila")
            << lista({mesa(std::nullopt, "3_terraza"), mesa(V1PgCocina, "3_terraza")})
            << "[true, false]"
            << "1 1";
        QTest::newRow("pedido nuevo sin fila")
            << lista({pedido(std::nullopt, "0d000000-0000-4000-8000-0000000000ff")}) << "[true]"
            << "1 1";
        // Each answer is the whole till row after the addition: 10.5, then 10.5 + 2.25 = 12.75,
        // then 13.75, with cash at 10.5 + 1 = 11.5. The key of a method appears only once it has
        // been used, so the first answer has no "tarjeta".
        QTest::newRow("la caja suma por método")
            << lista({caja(10.5, "efectivo"), caja(2.25, "tarjeta"), caja(1, "efectivo")})
            << R"([{"total_ventas": 10.5, "num_tickets": 1, "totales_por_metodo": {"efectivo": 10.5}, "tickets_por_metodo": {"efectivo": 1}},
                  {"total_ventas": 12.75, "num_tickets": 2, "totales_por_metodo": {"efectivo": 10.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 1, "tarjeta": 1}},
                  {"total_ventas": 13.75, "num_tickets": 3, "totales_por_metodo": {"efectivo": 11.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 2, "tarjeta": 1}}])"
            << "1 1";
        // A ticket's call repeated (its answer lost) adds nothing; another ticket and a
        // call without ticket add as before.
        QTest::newRow("la caja suma cada ticket una vez")
            << lista({cajaTicket(10.5, "efectivo", T1PgCocina),
                      cajaTicket(10.5, "efectivo", T1PgCocina),
                      cajaTicket(2.25, "tarjeta", T2PgCocina),
                      cajaTicket(2.25, "tarjeta", T2PgCocina), caja(1, "efectivo"),
                      cajaTicket(10.5, "efectivo", T1PgCocina)})
            << R"([{"total_ventas": 10.5, "num_tickets": 1, "totales_por_metodo": {"efectivo": 10.5}, "tickets_por_metodo": {"efectivo": 1}},
                  {"total_ventas": 10.5, "num_tickets": 1, "totales_por_metodo": {"efectivo": 10.5}, "tickets_por_metodo": {"efectivo": 1}},
                  {"total_ventas": 12.75, "num_tickets": 2, "totales_por_metodo": {"efectivo": 10.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 1, "tarjeta": 1}},
                  {"total_ventas": 12.75, "num_tickets": 2, "totales_por_metodo": {"efectivo": 10.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 1, "tarjeta": 1}},
                  {"total_ventas": 13.75, "num_tickets": 3, "totales_por_metodo": {"efectivo": 11.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 2, "tarjeta": 1}},
                  {"total_ventas": 13.75, "num_tickets": 3, "totales_por_metodo": {"efectivo": 11.5, "tarjeta": 2.25}, "tickets_por_metodo": {"efectivo": 2, "tarjeta": 1}}])"
            << "1 1";
        // The message contains double quotes, so the expected text is produced with dump(), which
        // escapes them for the later parse.
        QTest::newRow("ticket que no es uuid")
            << lista({cajaTicket(3, "efectivo", "T1")})
            << qs(Json::array({"error 22P02: invalid input syntax for type uuid: \"T1\""}).dump())
            << "1 1";
        QTest::newRow("falta la mesa")
            << lista({Json{"cobrar_mesa", {{"p_empresa_id", kEmpresaA}}}})
            << R"(["error 23502: Falta el parámetro p_doc_id"])"
            << "1 1";
        QTest::newRow("falta la empresa") << lista({Json{"cobrar_pedido", {{"p_pedido_id", PA}}}})
                                          << R"(["error 23502: Falta el parámetro p_empresa_id"])"
                                          << "1 1";
        QTest::newRow("falta el método")
            << lista({Json{"incrementar_caja", {{"p_empresa_id", kEmpresaA}, {"p_total", 3}}}})
            << R"(["error 23502: Falta el parámetro p_metodo"])"
            << "1 1";
        // The whole text is handled as one value: it comes back complete inside the uuid error,
        // and "1 1" shows that the DELETE in it did not run. Json with braces makes a one-element
        // array here, which the test body needs; with parentheses it would be a bare string.
        QTest::newRow("versión que no es uuid")
            << lista({mesa(std::string("7'; DELETE FROM cocina_mesas; --"))})
            << qs(Json{"error 22P02: invalid input syntax for type uuid: \"7'; DELETE FROM "
                       "cocina_mesas; --\""}
                      .dump())
            << "1 1";
    }
    // State builds up across the calls of one row, so both engines take each step before the next
    // one. Comparing the engines first tells a disagreement between them apart from both giving
    // the same unexpected answer.
    void ambosMotoresResponden() {
        QFETCH(QString, llamadas);
        QFETCH(QString, esperado);
        QFETCH(QString, quedan);
        const Json pasos = Json::parse(llamadas.toStdString());
        const Json esperados = Json::parse(esperado.toStdString());
        auto b = embebido();
        for (size_t i = 0; i < pasos.size(); ++i) {
            const Json pg = llamarPg(pasos[i]);
            QCOMPARE(qs(llamarSqlite(*b, pasos[i]).dump()), qs(pg.dump()));
            // The expected till rows are written with whole numbers such as 1, so they are
            // normalised to 1.0 as the answers were.
            QCOMPARE(qs(pg.dump()), qs(normalizarPgCocina(esperados.at(i)).dump()));
        }
        QCOMPARE(restoPg(), quedan);
        QCOMPARE(restoSqlite(*b), quedan);
    }

    // A's account, given B's keys and versions, neither claims, reads nor changes B's
    // kitchen rows; B's rows stay as they were.
    void otraEmpresa() {
        // The rows of both companies are captured as text. ORDER BY inside json_agg fixes their
        // order; without it PostgreSQL could return unchanged rows in another order and the final
        // comparison would fail.
        const QString antes =
            servidor_
                .ejecutar(BDPgCocina,
                          QStringLiteral("SELECT json_agg(t ORDER BY doc_id) FROM cocina_mesas t;"))
                .valor() +
            servidor_
                .ejecutar(BDPgCocina,
                          QStringLiteral("SELECT json_agg(t ORDER BY id) FROM cocina_pedidos t;"))
                .valor();
        const std::string otra = "error 42501: Operación sobre otra empresa";
        // The version and key are B's real ones, so the company is the only reason left to refuse
        // the call. The same holds for the order below.
        Json m = mesa(V1PgCocina);
        m[1]["p_empresa_id"] = kEmpresaB;
        QCOMPARE(qs(llamarPg(m).dump()), qs(Json(otra).dump()));
        Json p = pedido(V2, PB);
        p[1]["p_empresa_id"] = kEmpresaB;
        QCOMPARE(qs(llamarPg(p).dump()), qs(Json(otra).dump()));
        Json c = caja(5, "efectivo");
        c[1]["p_empresa_id"] = kEmpresaB;
        QCOMPARE(qs(llamarPg(c).dump()), qs(Json(otra).dump()));
        c = cajaTicket(5, "efectivo", T1PgCocina);
        c[1]["p_empresa_id"] = kEmpresaB;
        QCOMPARE(qs(llamarPg(c).dump()), qs(Json(otra).dump()));
        // init() emptied caja_tickets, so zero shows that the refused call did not leave its
        // ticket recorded.
        QCOMPARE(
            servidor_.ejecutar(BDPgCocina, QStringLiteral("SELECT count(*) FROM caja_tickets;"))
                .valor(),
            QStringLiteral("0"));
        // Through A's own company id, B's order id is simply not there.
        QCOMPARE(qs(llamarPg(pedido(V2, PB)).dump()), QStringLiteral("false"));

        const QString b = qs(kEmpresaB);
        // Each step carries its own session, and paso() returns the index under which its result
        // is found after the script has run.
        Guion g;
        const int leer = g.paso(
            Sesion::cuenta(qs(kCuentaA)),
            QStringLiteral("SELECT (SELECT count(*) FROM cocina_mesas WHERE empresa_id = '%1') + "
                           "(SELECT count(*) FROM cocina_pedidos WHERE empresa_id = '%1');")
                .arg(b));
        // Counting the RETURNING rows turns "how many were changed" into a value. Zero rows
        // without an error is the expected outcome, as when PostgreSQL row security hides rows
        // from an UPDATE; the DELETE below is measured the same way.
        const int cambiar = g.paso(
            Sesion::cuenta(qs(kCuentaA)),
            QStringLiteral(
                "WITH m AS (UPDATE cocina_mesas SET lineas = '[]', total = 0 WHERE empresa_id = "
                "'%1' RETURNING 1),"
                " p AS (UPDATE cocina_pedidos SET items = '[]' WHERE empresa_id = '%1' RETURNING 1)"
                " SELECT (SELECT count(*) FROM m) + (SELECT count(*) FROM p);")
                .arg(b));
        const int borrar =
            g.paso(Sesion::cuenta(qs(kCuentaA)),
                   QStringLiteral("WITH m AS (DELETE FROM cocina_mesas WHERE empresa_id = '%1' "
                                  "RETURNING 1) SELECT count(*) FROM m;")
                       .arg(b));
        // An INSERT has no existing row to hide, so here the refusal is an error, 42501, and the
        // code is compared instead of a count.
        const int meter =
            g.paso(Sesion::cuenta(qs(kCuentaA)),
                   QStringLiteral(
                       "INSERT INTO cocina_mesas (empresa_id, doc_id) VALUES ('%1', '9_interior');")
                       .arg(b));
        const auto r = servidor_.ejecutar(BDPgCocina, g);
        QCOMPARE(r.at(leer).valor(), QStringLiteral("0"));
        QCOMPARE(r.at(cambiar).valor(), QStringLiteral("0"));
        QCOMPARE(r.at(borrar).valor(), QStringLiteral("0"));
        QCOMPARE(r.at(meter).codigo, QStringLiteral("42501"));

        const QString despues =
            servidor_
                .ejecutar(BDPgCocina,
                          QStringLiteral("SELECT json_agg(t ORDER BY doc_id) FROM cocina_mesas t;"))
                .valor() +
            servidor_
                .ejecutar(BDPgCocina,
                          QStringLiteral("SELECT json_agg(t ORDER BY id) FROM cocina_pedidos t;"))
                .valor();
        QCOMPARE(despues, antes);
    }

    // Two accounts of A charge the same 200 open tables at once, in the same order, each
    // claim its own transaction: every table is claimed exactly once.
    void cobrosSimultaneos() {
        // Adds 1_terraza to 200_terraza for A, next to the 7_interior rows that init() has put in.
        // Many tables give the two sessions many chances to meet on the same row.
        constexpr int mesas = 200;
        Json filas = Json::array();
        for (int i = 1; i <= mesas; ++i)
            filas.push_back({{"empresa_id", kEmpresaA},
                             {"doc_id", std::to_string(i) + "_terraza"},
                             {"mesa_numero", i},
                             {"mesa_zona", "terraza"},
                             {"version", V1PgCocina}});
        auto r = insertarFilas(servidor_, BDPgCocina, esquema_, "cocina_mesas", filas,
                               Sesion::propietario());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        const std::string UA2 = "0a000000-0000-4000-8000-0000000000a2";
        // reponer() does not delete employees, so this one outlives the test; ON CONFLICT DO
        // NOTHING lets the insert be repeated.
        r = servidor_.ejecutar(
            BDPgCocina,
            QStringLiteral(
                "INSERT INTO empleados (id, empresa_id, nombre) VALUES ('%1', '%2', 'Otro')"
                " ON CONFLICT DO NOTHING;")
                .arg(qs(UA2), qs(kEmpresaA)));
        QVERIFY2(r.ok, qPrintable(r.describir()));

        // A QProcess can be neither copied nor moved, so the vector holds pointers to them.
        std::vector<std::unique_ptr<QProcess>> equipos;
        for (const std::string &uid : {kCuentaA, UA2}) {
            Variables vars;
            QString sql, codigo;
            // All the claims go into one script with a shared set of variables; the names c1 to
            // c200 keep the calls apart. Both scripts walk the tables in the same order, so the
            // sessions compete for the same rows and line i means the same table in both outputs.
            for (int i = 1; i <= mesas; ++i)
                sql += rpc_->sentencia("cobrar_mesa",
                                       mesa(V1PgCocina, std::to_string(i) + "_terraza").at(1),
                                       QStringLiteral("c%1").arg(i), vars, codigo);
            QVERIFY(codigo.isEmpty());
            equipos.push_back(std::make_unique<QProcess>());
            // Launched without waiting. Both processes must be running before terminar() is called
            // on either one; waiting inside this loop would run the sessions one after the other
            // and test no competition.
            servidor_.lanzar(*equipos.back(), BDPgCocina, sql, Sesion::cuenta(qs(uid)), vars);
        }
        std::vector<QStringList> respuestas;
        for (auto &p : equipos) {
            const auto fin = ServidorPg::terminar(*p);
            QVERIFY2(fin.ok, qPrintable(fin.describir()));
            respuestas.push_back(fin.lineas());
            // The loop below indexes both lists up to 200, so a missing or extra line has to stop
            // the test here.
            QCOMPARE(respuestas.back().size(), mesas);
        }
        // Two "true" would mean a table charged twice, two "false" a table nobody charged. Index 0
        // is table 1, hence i + 1 in the message.
        for (int i = 0; i < mesas; ++i) {
            const QStringList par{respuestas[0][i].trimmed(), respuestas[1][i].trimmed()};
            QVERIFY2(par.count(QStringLiteral("true")) == 1 &&
                         par.count(QStringLiteral("false")) == 1,
                     qPrintable(
                         QStringLiteral("mesa %1: %2").arg(i + 1).arg(par.join(QLatin1Char(' ')))));
        }
        // In LIKE the underscore stands for any one character and % for any run, so the pattern
        // covers 1_terraza to 200_terraza but not 7_interior, whose rows are still there.
        QCOMPARE(
            servidor_
                .ejecutar(BDPgCocina,
                          QStringLiteral(
                              "SELECT count(*) FROM cocina_mesas WHERE doc_id LIKE '%_terraza';"))
                .valor(),
            QStringLiteral("0"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPgCocina)
#include "test_pg_cocina.moc"

// The charge in one transaction and the rules around it on a real PostgreSQL 15: the
// charge procedure answers as the embedded engine's for the same calls; a database
// brought up to date from an earlier set of migrations ends with the same row security,
// policies, grants and triggers as one installed afresh; references to another
// company's rows are refused on the newer columns; number reservations and till entries
// are written only by the procedures; roles are changed only by a company's
// administrator, never by the employee itself.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QDir>
#include <QTest>

#include <memory>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

// Shared by the whole run: initTestCase prepares this database once and the tests write to it in
// turn. Tests that leave rows behind call reponer() first, and the reference and role tests roll
// back. A second database, "actualizada", exists just for the comparison of rules.
const QString BDPgCobro = QStringLiteral("quexal");
const std::string UE = "0a000000-0000-4000-8000-0000000000a2";   // A's waiter account
const std::string UE2 = "0a000000-0000-4000-8000-0000000000a3";  // another waiter of A
const std::string V1 = "11000000-0000-4000-8000-000000000001";   // the table's version
// A version that no seeded table holds. A charge sent with it looks as if another till had changed
// the table meanwhile, so it must be refused; V1 is the one that matches.
const std::string VX = "19000000-0000-4000-8000-000000000009";
const std::string PR = "0e000000-0000-4000-8000-00000000000a";         // A's product, stock 10
const std::string SA = "5a000000-0000-4000-8000-00000000000a";         // A's series "BAR", next 41
const std::string SB = "5b000000-0000-4000-8000-00000000000b";         // B's series
const std::string TA = "7a000000-0000-4000-8000-0000000000a1";         // A's stored ticket
const std::string TB = "7b000000-0000-4000-8000-0000000000b1";         // B's stored ticket
const std::string DA = "da000000-0000-4000-8000-0000000000a1";         // A's document
const std::string DB = "db000000-0000-4000-8000-0000000000b1";         // B's document
const std::string DVA = "dd000000-0000-4000-8000-0000000000a1";        // A's device
const std::string DVB = "dd000000-0000-4000-8000-0000000000b1";        // B's device
const std::string T1PgCobro = "71000000-0000-4000-8000-000000000001";  // tickets charged
const std::string T2PgCobro = "71000000-0000-4000-8000-000000000002";
// Workshop jobs: A's repair R-0004 and order C-0001, A's repair R-0005 already invoiced
// (DA), B's repair.
const std::string RTallerA = "4a000000-0000-4000-8000-0000000000a4";
const std::string RTallerF = "4a000000-0000-4000-8000-0000000000a5";
const std::string PTallerA = "4c000000-0000-4000-8000-0000000000a1";
const std::string RTallerB = "4b000000-0000-4000-8000-0000000000b4";

// Rows loaded once into the PostgreSQL database and again into each embedded engine made by
// embebido(). reponer() leaves them in place, except that it sets SA's counter back to 41. A row
// that a charge alters therefore belongs in filasCobro() instead. The ids of company B exist for
// real, so a refusal that names one is about its owner and not about a missing row.
const Json &filasInicialesPgCobro() {
    // Built on the first call and kept until the program ends, so callers may iterate over items()
    // of the returned reference without a copy of their own.
    static const Json filas = {
        {"empresas",
         {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
        {"empleados",
         {{{"id", kCuentaA}, {"empresa_id", kEmpresaA}, {"nombre", "Ana"}, {"rol", "admin"}},
          {{"id", UE}, {"empresa_id", kEmpresaA}, {"nombre", "Eva"}, {"rol", "camarero"}},
          {{"id", UE2}, {"empresa_id", kEmpresaA}, {"nombre", "Eli"}, {"rol", "camarero"}},
          {{"id", kCuentaB}, {"empresa_id", kEmpresaB}, {"nombre", "Bea"}, {"rol", "admin"}}}},
        {"series",
         {{{"id", SA}, {"empresa_id", kEmpresaA}, {"prefijo", "BAR"}, {"siguiente_numero", 41}},
          {{"id", SB}, {"empresa_id", kEmpresaB}, {"prefijo", "B"}, {"siguiente_numero", 1}}}},
        {"tickets",
         {{{"id", TA}, {"empresa_id", kEmpresaA}, {"numero", "X1"}},
          {{"id", TB}, {"empresa_id", kEmpresaB}, {"numero", "X1"}}}},
        {"documentos",
         {{{"id", DA}, {"empresa_id", kEmpresaA}}, {{"id", DB}, {"empresa_id", kEmpresaB}}}},
        {"dispositivos",
         {{{"id", DVA}, {"empresa_id", kEmpresaA}, {"device_id", "a"}},
          {{"id", DVB}, {"empresa_id", kEmpresaB}, {"device_id", "b"}}}},
    };
    return filas;
}

// What each charge starts from: A's table 7 at V1, A's product with 10 in stock.
Json filasCobro() {
    // The rows that charges, releases and till calls change, hence given anew for each case.
    // Company B's repair carries the same number R-0004 as A's, so a job matched by number instead
    // of by id and company would show up as a wrong link.
    return {{"cocina_mesas",
             {{{"empresa_id", kEmpresaA},
               {"doc_id", "7_interior"},
               {"mesa_numero", 7},
               {"mesa_zona", "interior"},
               {"lineas", Json::array()},
               {"version", V1}}}},
            {"productos",
             {{{"id", PR},
               {"empresa_id", kEmpresaA},
               {"nombre", "Caña"},
               {"control_stock", true},
               {"stock_actual", 10.0}}}},
            // Every row names the same columns: they are inserted as one set.
            {"reparaciones",
             {{{"id", RTallerA},
               {"empresa_id", kEmpresaA},
               {"numero_reparacion", "R-0004"},
               {"factura_id", nullptr}},
              {{"id", RTallerF},
               {"empresa_id", kEmpresaA},
               {"numero_reparacion", "R-0005"},
               {"factura_id", DA}},
              {{"id", RTallerB},
               {"empresa_id", kEmpresaB},
               {"numero_reparacion", "R-0004"},
               {"factura_id", nullptr}}}},
            {"pedidos_citas",
             {{{"id", PTallerA}, {"empresa_id", kEmpresaA}, {"numero_pedido", "C-0001"}}}}};
}

// A counter sale (no table) of A whose lines charge the workshop jobs `registros`
// ("taller-<id>"), 69.90 each; `rectifica`: the ticket it rectifies.
Json cobroTaller(const std::string &id, const std::vector<std::string> &registros,
                 std::optional<std::string> rectifica = std::nullopt) {
    Json lineas = Json::array();
    // The prefix "taller-" before the job's id is what marks the line as a workshop job. The same
    // prefix serves for repairs and for orders, so the charge has to find out by id which table
    // the job is in.
    for (const std::string &r : registros)
        lineas.push_back({{"productoId", "taller-" + r},
                          {"nombre", "Reparación"},
                          {"precio", 69.9},
                          {"cantidad", 1}});
    // The total follows the number of jobs: one gives 69.90, two give 139.80. It has to agree with
    // the lines if the price above is changed.
    Json ticket = {{"id", id},
                   {"fecha_hora", "2025-06-02T10:00:00.000Z"},
                   {"serie", "T"},
                   {"metodo_pago", "tarjeta"},
                   {"total", 69.9 * double(registros.size())},
                   {"lineas", lineas}};
    // The key is added just when there is a ticket to rectify, so an ordinary sale has no such
    // field at all, rather than a null one.
    if (rectifica) ticket["ticket_rectificado_id"] = *rectifica;
    // No table, version or series is passed: nothing here depends on an open table, and the number
    // comes from the prefix "T2025/" and not from a series row.
    return {{"p_empresa_id", kEmpresaA},
            {"p_ticket", ticket},
            {"p_prefijo_numero", "T2025/"},
            {"p_dispositivo", "linux"}};
}

// The ticket that charged each job (R-0004, R-0005, C-0001, B's), by name: "T1", "T2",
// "-" for none.
const char *const kEnlacesTaller =
    "SELECT concat_ws(' ', (SELECT coalesce(ticket_id::text, '-') FROM reparaciones WHERE id = "
    "'%1'),"
    " (SELECT coalesce(ticket_id::text, '-') FROM reparaciones WHERE id = '%2'),"
    " (SELECT coalesce(ticket_id::text, '-') FROM pedidos_citas WHERE id = '%3'),"
    " (SELECT coalesce(ticket_id::text, '-') FROM reparaciones WHERE id = '%4'));";

// The refund's release of the jobs a ticket charged, as the program writes it (the
// workshop repository's soltarTicket): by the company `empresa`'s account `cuenta`.
Json soltarTaller(const std::string &ticket, const std::string &empresa = kEmpresaA,
                  const std::string &cuenta = UE) {
    // This is a step for the test and not a procedure's parameters. It travels in the same list as
    // the charges, and trabajoDelTallerCobradoUnaVez tells it apart by its key "soltar". By
    // default the waiter's account writes it, so that the release is tried without an
    // administrator's rights.
    return {{"soltar", ticket}, {"empresa", empresa}, {"cuenta", cuenta}};
}

// Works on its own copy of the text, as it is taken by value. An id other than T1 or T2 stays as a
// full uuid, so a job wrongly linked to, say, the refund ticket cannot pass for an expected link.
QString nombresDeTickets(QString t) {
    return t.replace(QString::fromStdString(T1PgCobro), QStringLiteral("T1"))
        .replace(QString::fromStdString(T2PgCobro), QStringLiteral("T2"));
}

// Parameters for charging A's table 7. The optional ones are left out when not given, not sent as
// null. `empresa` changes just the company the call names; the table, product and account stay
// those of A, which is how a call made for another company is imitated.
Json cobro(const std::string &id, std::optional<std::string> version,
           std::optional<std::string> serie = std::nullopt,
           const std::string &empresa = kEmpresaA) {
    // The figures the expected results rest on: 2 x 2.5 + 1 x 2.5 + 1 x 0 = 7.5, and 2 + 1 = 3
    // units of the product, which takes its stock from 10 to 7. The same product stands on two
    // lines so that both must be counted, and "libre" is a line with no product behind it, which
    // moves no stock.
    Json ticket = {
        {"id", id},
        {"fecha_hora", "2025-06-02T10:00:00.000Z"},
        {"serie", serie ? "BAR" : "T"},
        {"metodo_pago", "tarjeta"},
        {"total", 7.5},
        {"lineas",
         Json::array(
             {{{"productoId", PR}, {"nombre", "Caña"}, {"precio", 2.5}, {"cantidad", 2}},
              {{"productoId", PR}, {"nombre", "Caña"}, {"precio", 2.5}, {"cantidad", 1}},
              {{"productoId", "libre"}, {"nombre", "Tapa"}, {"precio", 0}, {"cantidad", 1}}})}};
    // The prefix goes with the series: with SA the number becomes "BAR2025/0041", without one
    // "T2025/0001". The texts "BAR" and "BAR2025/" are used for any series id, also for SB, so
    // what gives that call away is the owner of p_serie_id and not its name.
    Json p = {{"p_empresa_id", empresa},
              {"p_ticket", ticket},
              {"p_prefijo_numero", serie ? "BAR2025/" : "T2025/"},
              {"p_mesa_doc_id", "7_interior"},
              {"p_dispositivo", "linux"}};
    if (version) p["p_version"] = *version;
    if (serie) p["p_serie_id"] = *serie;
    return p;
}

// cobro() with `valor` in place of the first line's `campo` ("total": of the ticket).
Json cobroCon(const std::string &campo, const Json &valor) {
    // Starts from a charge that would pass, so the one replaced value is the sole reason for a
    // refusal. `valor` may also be a string: JSON has no number for NaN or infinity, and "NaN" or
    // "Infinity" is the way to send them.
    Json p = cobro(T1PgCobro, V1);
    if (campo == "total")
        p["p_ticket"]["total"] = valor;
    else
        p["p_ticket"]["lineas"][0][campo] = valor;
    return p;
}

// An answer made comparable between the engines.
Json normalizarPgCobro(const Json &v) {
    // An error text, or an answer of another shape, is returned untouched, so errors are compared
    // word for word, code and message included.
    if (!v.is_object() || !v.contains("ya_cobrada")) return v;
    // Keeps what both engines must agree on and drops the ticket's other columns. The total is
    // read as a double so that 7.5 prints alike however each engine stores it. A missing
    // verifactu_estado_envio counts as null, while any of the other four fields missing throws and
    // fails the test.
    Json r = {{"ya_cobrada", v.at("ya_cobrada")}};
    const Json &t = v.at("ticket");
    if (t.is_object())
        r["ticket"] = {{"id", t.at("id")},
                       {"numero", t.at("numero")},
                       {"numero_correlativo", t.at("numero_correlativo")},
                       {"total", t.at("total").get<double>()},
                       {"estado_envio", t.value("verifactu_estado_envio", Json())}};
    else
        r["ticket"] = nullptr;
    return r;
}

// "tickets in till, stock, cobrar lines, tables open" of company A.
const char *const kResto =
    "SELECT (SELECT count(*) FROM tickets WHERE empresa_id = '%1' AND id <> '%2') || ' ' ||"
    " (SELECT coalesce(max(num_tickets), 0) FROM cajas WHERE empresa_id = '%1') || ' ' ||"
    " (SELECT stock_actual FROM productos WHERE id = '%3') || ' ' ||"
    " (SELECT count(*) FROM operaciones_log WHERE empresa_id = '%1' AND operacion = 'cobrar')"
    " || ' ' || (SELECT count(*) FROM cocina_mesas WHERE empresa_id = '%1');";

// Row security, grants, policies and triggers of every table, and grants of every
// function, one line each.
const char *const kReglas =
    "SELECT c.relname || '|' || c.relrowsecurity || '|' ||"
    " coalesce((SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(c.relacl) a), '')"
    " || '|' || coalesce((SELECT string_agg(p.polname || ':' || p.polcmd::text || ':' ||"
    "   array_to_string(ARRAY(SELECT rolname FROM pg_roles WHERE oid = ANY (p.polroles)"
    "   ORDER BY 1), ',') || ':' || coalesce(pg_get_expr(p.polqual, p.polrelid), '') || ':' ||"
    "   coalesce(pg_get_expr(p.polwithcheck, p.polrelid), ''), ';' ORDER BY p.polname)"
    "   FROM pg_policy p WHERE p.polrelid = c.oid), '')"
    " || '|' || coalesce((SELECT string_agg(t.tgname || ':' || encode(t.tgargs, 'escape'), ';'"
    "   ORDER BY t.tgname) FROM pg_trigger t WHERE t.tgrelid = c.oid AND NOT t.tgisinternal), '')"
    " FROM pg_class c WHERE c.relnamespace = 'public'::regnamespace AND c.relkind = 'r'"
    " UNION ALL"
    " SELECT 'función ' || p.oid::regprocedure::text || '|' ||"
    " coalesce((SELECT string_agg(a::text, ',' ORDER BY a::text) FROM unnest(p.proacl) a), '')"
    " FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace"
    " ORDER BY 1;";

}  // namespace

// Most cases send the same calls to a PostgreSQL server and to a fresh in-memory SqliteBackend,
// then compare the answers and what is left in the tables with one expected text. The calls to
// PostgreSQL run under an employee's account, so that its row rules and grants take part. The
// remaining tests concern PostgreSQL alone: the rules after an upgrade, references across
// companies, and who may write reservations and roles. The order for a comparing test is
// reponer(), embebido(), the calls, then the state of both engines.
class TestPgCobro : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    Variables vars() const {
        // Gives the seeded ids the short names that the statements use: :'ta' in the SQL becomes
        // A's stored ticket as a quoted literal. A name added to a statement needs its pair here.
        Variables v;
        for (const auto &[k, x] :
             std::initializer_list<std::pair<const char *, std::string>>{{"a", kEmpresaA},
                                                                         {"b", kEmpresaB},
                                                                         {"ua", kCuentaA},
                                                                         {"ue", UE},
                                                                         {"ue2", UE2},
                                                                         {"ub", kCuentaB},
                                                                         {"ta", TA},
                                                                         {"tb", TB},
                                                                         {"da", DA},
                                                                         {"db", DB},
                                                                         {"dva", DVA},
                                                                         {"dvb", DVB}})
            v.insert(QString::fromLatin1(k), qs(x));
        return v;
    }
    // Brings the PostgreSQL side back to the state that embebido() builds from nothing, so each
    // data row starts alike on both engines and the rows can run alone or in any order.
    void reponer() {
        // Jobs go before the tickets they point to. Clearing contadores makes the "T2025/" numbers
        // start at 0001 again, and SA returns to 41; the expected answers contain both. TA and TB
        // stay, since they come from the initial rows. SB needs no reset because the one charge
        // that names it is refused. The owner runs this, as an employee's account may not delete
        // from caja_tickets.
        auto r = servidor_.ejecutar(
            BDPgCobro,
            QStringLiteral("DELETE FROM reparaciones; DELETE FROM pedidos_citas; "
                           "DELETE FROM cocina_mesas; DELETE FROM cajas; DELETE FROM "
                           "caja_tickets; DELETE FROM productos; DELETE FROM operaciones_log;"
                           " DELETE FROM stock_movimientos; DELETE FROM numeros_reservados;"
                           " DELETE FROM contadores; DELETE FROM tickets WHERE id NOT IN "
                           "(:'ta', :'tb'); UPDATE series SET siguiente_numero = 41 WHERE id "
                           "= '%1';")
                .arg(qs(SA)),
            Sesion::propietario(), vars());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // Held in a named variable because items() merely refers to the object: looping over
        // filasCobro().items() directly would walk a temporary already destroyed.
        const Json filas = filasCobro();
        for (const auto &[tabla, f] : filas.items()) {
            r = insertarFilas(servidor_, BDPgCobro, esquema_, tabla, f, Sesion::propietario());
            QVERIFY2(r.ok, qPrintable(r.describir()));
        }
    }
    // A new engine in memory for each call, so nothing carries over between cases and there is
    // nothing to clean. It is filled with the initial rows and then the charge rows, the same two
    // sets PostgreSQL has after reponer(); a row added to just one side would make the final
    // states differ.
    std::unique_ptr<qx::SqliteBackend> embebido() {
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasInicialesPgCobro().items())
            b->insertar(tabla, filas, false);
        const Json cobro = filasCobro();
        for (const auto &[tabla, filas] : cobro.items()) b->insertar(tabla, filas, false);
        return b;
    }
    // Charges through the server as the account `uid`, by default A's administrator. A refusal is
    // turned into "error <code>: <message>" and returned as a JSON string, the same form as
    // llamarSqlite() gives, so the two results compare directly and a caller can tell success from
    // refusal by the type.
    Json llamarPg(const Json &p, const std::string &uid = kCuentaA) {
        const auto r = rpc_->llamar("cobrar_ticket", p, Sesion::cuenta(qs(uid)));
        if (!r.codigo.isEmpty())
            return "error " + r.codigo.toStdString() + ": " + r.mensaje.toStdString();
        return normalizarPgCobro(r.valores.at(0));
    }
    // The embedded counterpart of llamarPg(). It takes no account, and a refusal arrives as a
    // BackendError, thrown while the answer is awaited or by the call itself. Other exceptions are
    // let through and end the test as unexpected.
    static Json llamarSqlite(qx::SqliteBackend &b, const Json &p) {
        try {
            return normalizarPgCobro(qxtest::esperar(b.rpc("cobrar_ticket", p)));
        } catch (const qx::BackendError &e) {
            return "error " + e.code() + ": " + e.message();
        }
    }
    // Runs the release under the account named in the step, so the database's own rules decide.
    // The result is "ok" or the bare code, without the message. "ok" says that no rule was broken
    // and not that a job was freed: an update that matches no row also ends well, which is why the
    // test reads the links afterwards.
    QString soltarPg(const Json &paso) {
        const auto r = servidor_.ejecutar(
            BDPgCobro,
            QStringLiteral("UPDATE reparaciones SET ticket_id = NULL WHERE empresa_id = '%1' AND "
                           "ticket_id = '%2'; UPDATE pedidos_citas SET ticket_id = NULL WHERE "
                           "empresa_id = '%1' AND ticket_id = '%2';")
                .arg(qs(paso["empresa"].get<std::string>()), qs(paso["soltar"].get<std::string>())),
            Sesion::cuenta(qs(paso["cuenta"].get<std::string>())));
        return r.ok ? QStringLiteral("ok") : QStringLiteral("error ") + r.codigo;
    }
    // The same release on the embedded engine, where the step's account plays no part. Repairs are
    // written before orders, and a refusal on the first table returns at once, leaving the orders
    // unwritten.
    static QString soltarSqlite(qx::SqliteBackend &b, const Json &paso) {
        try {
            for (const char *tabla : {"reparaciones", "pedidos_citas"})
                b.actualizar(Query(tabla)
                                 .eq("empresa_id", paso["empresa"].get<std::string>())
                                 .eq("ticket_id", paso["soltar"].get<std::string>()),
                             Json{{"ticket_id", nullptr}}, false);
        } catch (const qx::BackendError &e) {
            return qs("error " + e.code());
        }
        return QStringLiteral("ok");
    }
    // What is left in PostgreSQL as five figures, for example "1 1 7 1 0" after one charge of
    // table 7: one ticket, one counted in the till, stock 7, one log line, no open table. TA is
    // passed in to be left out of the ticket count.
    QString restoPg() {
        return servidor_
            .ejecutar(BDPgCobro, QString::fromLatin1(kResto).arg(qs(kEmpresaA), qs(TA), qs(PR)))
            .valor();
    }
    // Rebuilds in C++ the line that kResto produces in SQL, with the same five figures in the same
    // order. A change to one needs the same change in the other, and in the expected texts.
    static QString restoSqlite(qx::SqliteBackend &b) {
        int tickets = 0;
        // TA is among the initial rows and was not charged here, so it is skipped as in the SQL;
        // before any charge the count is 0.
        for (const Json &t : b.seleccionar(Query("tickets").eq("empresa_id", kEmpresaA)))
            if (t.at("id") != Json(TA)) ++tickets;
        const Json caja = b.seleccionar(Query("cajas").eq("empresa_id", kEmpresaA));
        int cobrar = 0;
        for (const Json &f : b.seleccionar(Query("operaciones_log").eq("empresa_id", kEmpresaA)))
            if (f.at("operacion") == Json("cobrar")) ++cobrar;
        // Without a charge there is no till row, hence 0, as coalesce gives in the SQL. The stock
        // is a double, and arg() writes it without needless decimals: 7.0 becomes "7", as in the
        // expected text.
        return QStringLiteral("%1 %2 %3 %4 %5")
            .arg(tickets)
            .arg(caja.empty() ? 0 : caja.at(0).at("num_tickets").get<int>())
            .arg(b.seleccionar(Query("productos").eq("id", PR))
                     .at(0)
                     .at("stock_actual")
                     .get<double>())
            .arg(cobrar)
            .arg(b.seleccionar(Query("cocina_mesas").eq("empresa_id", kEmpresaA)).size());
    }

    // A database made with schema.sql as it stood before the newer tables and columns
    // and the migrations up to 0010, then brought up to date with every migration.
    QString baseActualizada(const QString &bd) {
        // Returns an empty text on success, or else the step that failed with its description. It
        // connects to "postgres" because a database has to be created from another one. The name
        // is passed as a variable and quoted as an identifier.
        auto r = servidor_.ejecutar(QStringLiteral("postgres"),
                                    QStringLiteral("CREATE DATABASE :\"bd\";"),
                                    Sesion::propietario(), {{QStringLiteral("bd"), bd}});
        if (!r.ok) return r.describir();
        for (const QString &a : {archivoPrueba("supabase_minimo.sql"),
                                 QStringLiteral(QUEXAL_SOURCE_DIR "/backend/schema.sql")}) {
            r = servidor_.ejecutarArchivo(bd, a);
            if (!r.ok) return a + QStringLiteral(": ") + r.describir();
        }
        // Takes the newer tables and columns back out of today's schema to imitate the older one.
        // Whatever is not dropped here is already present before the migrations run, so the
        // comparison would not show whether a migration creates it. The dropped list has to grow
        // with such additions to schema.sql.
        r = servidor_.ejecutar(
            bd,
            QStringLiteral(
                "DROP TABLE numeros_reservados, caja_tickets;\n"
                "ALTER TABLE tickets DROP COLUMN rectificacion_id,"
                " DROP COLUMN verifactu_fecha_expedicion, DROP COLUMN "
                "verifactu_num_serie_anterior, DROP COLUMN verifactu_fecha_expedicion_anterior;\n"
                "ALTER TABLE documentos DROP COLUMN verifactu_fecha_expedicion, DROP COLUMN "
                "verifactu_num_serie_anterior, DROP COLUMN "
                "verifactu_fecha_expedicion_anterior;\n"));
        if (!r.ok) return r.describir();
        // Sorted by name, which is the order of application as long as the names start with a
        // number of four digits padded with zeros.
        const QStringList migraciones =
            QDir(carpetaMigraciones())
                .entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        for (const QString &m : migraciones) {
            // The first four characters are the number: "0010..." gives 10 and runs, "0011..."
            // gives 11 and waits for the second round. A name that does not begin with a number
            // gives 0 and would run here too.
            if (m.left(4).toInt() > 10) continue;
            r = servidor_.ejecutarArchivo(bd, carpetaMigraciones() + QLatin1Char('/') + m);
            if (!r.ok) return m + QStringLiteral(": ") + r.describir();
        }
        // The update, as the README tells: every migration again, in order.
        for (const QString &m : migraciones) {
            // Migrations up to 0010 are applied for the second time here, so each of them must
            // bear being run again on a database that already has its changes. The word put before
            // the file name in an error tells this round from the first.
            r = servidor_.ejecutarArchivo(bd, carpetaMigraciones() + QLatin1Char('/') + m);
            if (!r.ok)
                return QStringLiteral("actualización ") + m + QStringLiteral(": ") + r.describir();
        }
        return {};
    }

private Q_SLOTS:
    // QTest calls this once before the first test. The rows passed here are the ones reponer()
    // counts on finding later.
    void initTestCase() {
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgCobro, false, filasInicialesPgCobro()));
    }
    void cleanupTestCase() { detener(); }

    // A run of charges by A's account on both engines: each answers the same, and the
    // same is left ("tickets, tickets in the till, stock, cobrar lines, open tables").
    void ambosMotoresCobranIgual_data() {
        // Calls and answers travel as JSON text, which QTest can hold and print as plain QString
        // columns; the test parses them again.
        QTest::addColumn<QString>("llamadas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("quedan");
        // A single call also becomes an array of one, since the test walks the calls by index and
        // pairs each with the expected answer at the same position.
        auto lista = [](std::initializer_list<Json> l) { return qs(Json(l).dump()); };
        // The ticket as normalizarPgCobro() leaves it. Correlative 1 and "T2025/0001" hold because
        // reponer() has emptied the counters.
        const Json t1 = {{"id", T1PgCobro},
                         {"numero", "T2025/0001"},
                         {"numero_correlativo", 1},
                         {"total", 7.5},
                         {"estado_envio", nullptr}};
        // The second call still carries V1 although the first has closed the table. It is
        // recognised by the ticket's id and answered with the stored ticket and ya_cobrada false,
        // so a till that lost the first answer can send the charge again. Stock 7, and not 4,
        // shows that nothing was applied twice.
        QTest::newRow("cobrada una vez aunque se repita")
            << lista({cobro(T1PgCobro, V1), cobro(T1PgCobro, V1)})
            << qs(Json::array({{{"ya_cobrada", false}, {"ticket", t1}},
                               {{"ya_cobrada", false}, {"ticket", t1}}})
                      .dump())
            << "1 1 7 1 0";
        // Here the second call has another ticket id, so it is not a repeat: the table is already
        // gone, the answer is ya_cobrada true with no ticket, and the figures remain those of the
        // first charge alone.
        QTest::newRow("otro equipo la cobró antes")
            << lista({cobro(T1PgCobro, V1), cobro(T2PgCobro, V1)})
            << qs(Json::array({{{"ya_cobrada", false}, {"ticket", t1}},
                               {{"ya_cobrada", true}, {"ticket", nullptr}}})
                      .dump())
            << "1 1 7 1 0";
        // The version sent is not the one the table holds. The last figure, 1, shows that the
        // table stays open, and stock 10 that nothing was taken. P0001 is the code PostgreSQL
        // gives to an exception raised by a procedure without a code of its own.
        QTest::newRow("mesa cambiada: nada escrito")
            << lista({cobro(T1PgCobro, VX)})
            << R"(["error P0001: La mesa ha cambiado en otro equipo"])"
            << "0 0 10 0 1";
        // The number comes from the series row: siguiente_numero 41, padded to four digits after
        // the prefix, gives "BAR2025/0041".
        QTest::newRow("serie propia") << lista({cobro(T1PgCobro, V1, SA)})
                                      << qs(Json::array({{{"ya_cobrada", false},
                                                          {"ticket",
                                                           {{"id", T1PgCobro},
                                                            {"numero", "BAR2025/0041"},
                                                            {"numero_correlativo", 41},
                                                            {"total", 7.5},
                                                            {"estado_envio", nullptr}}}}})
                                                .dump())
                                      << "1 1 7 1 0";
        // The account, company and table are A's and just the series id belongs to B, so the
        // refusal has to come from checking the owner of the series.
        QTest::newRow("serie de otra empresa") << lista({cobro(T1PgCobro, V1, SB)})
                                               << R"(["error 42501: La serie es de otra empresa"])"
                                               << "0 0 10 0 1";
        // TB is already stored, but for company B. An id already known is otherwise answered as a
        // repeat with its ticket, so its owner has to be checked as well.
        QTest::newRow("id de un ticket de otra empresa")
            << lista({cobro(TB, V1)}) << R"(["error 42501: El ticket es de otra empresa"])"
            << "0 0 10 0 1";
        // A's account names company B in the call. This row runs on PostgreSQL alone; the embedded
        // engine receives no call, and so its figures are still the starting ones.
        QTest::newRow("para otra empresa") << lista({cobro(T1PgCobro, V1, std::nullopt, kEmpresaB)})
                                           << R"(["error 42501: Operación sobre otra empresa"])"
                                           << "0 0 10 0 1";
        // Amounts and quantities that are not numbers, or a negative quantity on a sale:
        // refused alike, nothing written (the table stays open, the stock untouched).
        const char *cantidadMal = R"(["error 22023: Cantidad no válida en la línea 1 del ticket"])";
        // 1e308 still fits in a double, so this shows that being finite is not enough: the
        // quantity must also be within the accepted range.
        QTest::newRow("cantidad 1e308")
            << lista({cobroCon("cantidad", 1e308)}) << cantidadMal << "0 0 10 0 1";
        // Sent as text, since JSON has no number for it. PostgreSQL reads "Infinity" as a valid
        // double, so a conversion alone would not stop it.
        QTest::newRow("cantidad infinita")
            << lista({cobroCon("cantidad", "Infinity")}) << cantidadMal << "0 0 10 0 1";
        QTest::newRow("cantidad negativa")
            << lista({cobroCon("cantidad", -2)})
            << R"(["error 22023: Cantidad negativa en la línea 1 del ticket"])"
            << "0 0 10 0 1";
        QTest::newRow("precio NaN")
            << lista({cobroCon("precio", "NaN")})
            << R"(["error 22023: Precio no válido en la línea 1 del ticket"])"
            << "0 0 10 0 1";
        QTest::newRow("total infinito") << lista({cobroCon("total", "-Infinity")})
                                        << R"(["error 22023: Importe no válido en el ticket"])"
                                        << "0 0 10 0 1";
    }
    // Plays the calls in order on both engines, each call on PostgreSQL first, and then compares
    // what is left. Comparing after each call points to the one where the engines part.
    void ambosMotoresCobranIgual() {
        QFETCH(QString, llamadas);
        QFETCH(QString, esperado);
        QFETCH(QString, quedan);
        reponer();
        const Json pasos = Json::parse(llamadas.toStdString());
        const Json esperados = Json::parse(esperado.toStdString());
        auto b = embebido();
        for (size_t i = 0; i < pasos.size(); ++i) {
            const Json pg = llamarPg(pasos[i]);
            // The embedded engine serves one company's device: it has no other company's
            // account to refuse.
            const bool deOtra = pasos[i].at("p_empresa_id") != Json(kEmpresaA);
            // The embedded answer is compared with PostgreSQL's and the latter with the expected
            // one, so both are held to the same text.
            if (!deOtra) QCOMPARE(qs(llamarSqlite(*b, pasos[i]).dump()), qs(pg.dump()));
            QCOMPARE(qs(pg.dump()), qs(esperados.at(i).dump()));
        }
        // A refused charge is proved by this state as much as by its message: the answer alone
        // would not show a ticket or a stock change left behind.
        QCOMPARE(restoPg(), quedan);
        QCOMPARE(restoSqlite(*b), quedan);
    }

    // A workshop job is charged once, alike on both engines: the ticket that charges its
    // line keeps its id on the job within the charge; a job already charged (another
    // ticket, an invoice) makes the whole charge refused, nothing written; a rectifying
    // ticket charges none; another company's job is not touched. `enlaces`: the ticket
    // of R-0004, R-0005, C-0001 and B's repair; `tickets`: A's tickets charged.
    void trabajoDelTallerCobradoUnaVez_data() {
        QTest::addColumn<QString>("llamadas");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("enlaces");
        QTest::addColumn<int>("tickets");
        auto lista = [](std::initializer_list<Json> l) { return qs(Json(l).dump()); };
        const QString bien = QStringLiteral("ok");
        // The text names the job by its number, not its id, so it depends on RTallerA being R-0004
        // in filasCobro().
        const QString yaCobrada =
            QStringLiteral("error P0001: La reparación R-0004 ya está cobrada");
        // One ticket with two jobs of different kinds: both the repair and the order get its id,
        // and the other two jobs stay free.
        QTest::newRow("el ticket queda en la reparación y el pedido")
            << lista({cobroTaller(T1PgCobro, {RTallerA, PTallerA})}) << bien << "T1 - T1 -" << 1;
        QTest::newRow("el mismo cobro repetido")
            << lista({cobroTaller(T1PgCobro, {RTallerA}), cobroTaller(T1PgCobro, {RTallerA})})
            << bien + QStringLiteral(" ok") << "T1 - - -" << 1;
        // The second ticket lists the free order C-0001 before the repair already charged. Its
        // link must still be "-" at the end, which shows that the work done for the first line was
        // undone along with the rest.
        QTest::newRow("un segundo ticket se rechaza entero")
            << lista({cobroTaller(T1PgCobro, {RTallerA}),
                      cobroTaller(T2PgCobro, {PTallerA, RTallerA})})
            << bien + QStringLiteral(" ") + yaCobrada << "T1 - - -" << 1;
        // R-0005 is refused for its invoice alone, as it has no ticket; the count of 0 shows that
        // no ticket was kept.
        QTest::newRow("una reparación facturada no se cobra con ticket")
            << lista({cobroTaller(T1PgCobro, {RTallerF})})
            << QStringLiteral("error P0001: La reparación R-0005 ya está cobrada") << "- - - -"
            << 0;
        // The line names R-0004, yet the ticket rectifies TA. It is stored, hence one ticket,
        // while the repair remains free to be charged.
        QTest::newRow("un rectificativo no cobra el trabajo")
            << lista({cobroTaller(T1PgCobro, {RTallerA}, TA)}) << bien << "- - - -" << 1;
        // The charge is accepted and its ticket stored, as the line itself is valid for A; what
        // must hold is that B's repair, the fourth link, stays "-".
        QTest::newRow("el trabajo de otra empresa no se toca")
            << lista({cobroTaller(T1PgCobro, {RTallerB})}) << bien << "- - - -" << 1;
        // A refunded ticket frees what it charged (the employee's own write passes the
        // hosted rules); a new ticket charges it, and only once; the refunded charge sent
        // again takes nothing back. Unrefunded, the link is not let go, whoever writes it.
        const std::string devolucion = "71000000-0000-4000-8000-000000000004";
        // T1 charges R-0004 and C-0001, the refund ticket rectifies T1, the release empties both
        // links, T2 takes R-0004, and T1 sent again is answered as a repeat without taking the
        // repair back. The order stays free, and the tickets are T1, the refund and T2, so 3.
        QTest::newRow("reembolsado, otro ticket lo cobra una vez")
            << lista({cobroTaller(T1PgCobro, {RTallerA, PTallerA}),
                      cobroTaller(devolucion, {RTallerA, PTallerA}, T1PgCobro),
                      soltarTaller(T1PgCobro), cobroTaller(T2PgCobro, {RTallerA}),
                      cobroTaller(T1PgCobro, {RTallerA})})
            << QStringLiteral("ok ok ok ok ok") << "T2 - - -" << 3;
        // After the release R-0004 can be charged again, but just by one ticket: T2 gets it and
        // the next new ticket is refused and not stored, which leaves 3 tickets.
        QTest::newRow("reembolsado, un segundo ticket nuevo se rechaza")
            << lista({cobroTaller(T1PgCobro, {RTallerA}),
                      cobroTaller(devolucion, {RTallerA}, T1PgCobro), soltarTaller(T1PgCobro),
                      cobroTaller(T2PgCobro, {RTallerA}),
                      cobroTaller("71000000-0000-4000-8000-000000000003", {RTallerA})})
            << QStringLiteral("ok ok ok ok ") + yaCobrada << "T2 - - -" << 3;
        // No ticket rectifies T1 here, so the release is refused and both links remain. The
        // expected text has the bare code because a release reports no message.
        QTest::newRow("sin devolución el trabajo no se suelta")
            << lista({cobroTaller(T1PgCobro, {RTallerA, PTallerA}), soltarTaller(T1PgCobro)})
            << QStringLiteral("ok error P0001") << "T1 - T1 -" << 1;
        // The release filters by company B, where no job has T1, so it matches nothing and ends
        // without error. The link that stays on R-0004 is the real check.
        QTest::newRow("otra empresa no suelta el trabajo")
            << lista({cobroTaller(T1PgCobro, {RTallerA}),
                      soltarTaller(T1PgCobro, kEmpresaB, kCuentaB)})
            << QStringLiteral("ok ok") << "T1 - - -" << 1;
    }
    void trabajoDelTallerCobradoUnaVez() {
        QFETCH(QString, llamadas);
        QFETCH(QString, esperado);
        QFETCH(QString, enlaces);
        QFETCH(int, tickets);
        reponer();
        auto b = embebido();
        const Json pasos = Json::parse(llamadas.toStdString());
        QStringList pg, sqlite;
        // Steps run strictly in order on both engines, since each depends on the links left by the
        // one before. The two lists are joined at the end and compared with one text.
        for (const Json &paso : pasos) {
            // Refusals are strings and answers are objects, so any answer counts as "ok" whatever
            // it says. The links and the ticket count read later are what show its effect.
            auto resumen = [](const Json &r) {
                return r.is_string() ? qs(r.get<std::string>()) : QStringLiteral("ok");
            };
            if (paso.contains("soltar")) {
                pg << soltarPg(paso);
                sqlite << soltarSqlite(*b, paso);
                continue;
            }
            pg << resumen(llamarPg(paso));
            sqlite << resumen(llamarSqlite(*b, paso));
        }
        QCOMPARE(pg.join(QLatin1Char(' ')), esperado);
        QCOMPARE(sqlite.join(QLatin1Char(' ')), esperado);
        const QString enlacesPg =
            nombresDeTickets(servidor_
                                 .ejecutar(BDPgCobro, QString::fromLatin1(kEnlacesTaller)
                                                          .arg(qs(RTallerA), qs(RTallerF),
                                                               qs(PTallerA), qs(RTallerB)))
                                 .valor());
        QCOMPARE(enlacesPg, enlaces);
        // A job that is missing and one without a ticket both give "-", as the coalesce does in
        // the SQL.
        auto enlace = [&](const char *tabla, const std::string &id) {
            const Json f = b->seleccionar(Query(tabla, "ticket_id").eq("id", id));
            const Json t = f.empty() ? Json() : f.at(0).value("ticket_id", Json());
            return t.is_string() ? qs(t.get<std::string>()) : QStringLiteral("-");
        };
        // The four jobs must follow the order of kEnlacesTaller, because both lines are compared
        // with the same expected text.
        QCOMPARE(nombresDeTickets(QStringList{
                     enlace("reparaciones", RTallerA), enlace("reparaciones", RTallerF),
                     enlace("pedidos_citas", PTallerA), enlace("reparaciones", RTallerB)}
                                      .join(QLatin1Char(' '))),
                 enlaces);
        // The first of the five figures is the number of tickets apart from TA; the refund tickets
        // are counted in it, the refused ones are not there.
        QCOMPARE(restoPg().section(QLatin1Char(' '), 0, 0).toInt(), tickets);
        QCOMPARE(restoSqlite(*b).section(QLatin1Char(' '), 0, 0).toInt(), tickets);
    }

    // Whoever writes it, a job never holds both an invoice and a ticket.
    void trabajoConFacturaYTicketRechazado() {
        // Gives the repair a ticket through a normal charge and then tries to write an invoice on
        // it by hand. DA belongs to A and the account is A's administrator, so neither the
        // reference nor the role can be the cause of the refusal.
        reponer();
        // Checked first, because if the charge were refused the repair would have no ticket and
        // the update below would prove nothing.
        QVERIFY(llamarPg(cobroTaller(T1PgCobro, {RTallerA})).is_object());
        const auto r = servidor_.ejecutar(
            BDPgCobro,
            QStringLiteral("UPDATE reparaciones SET factura_id = '%1' WHERE id = '%2';")
                .arg(qs(DA), qs(RTallerA)),
            Sesion::cuenta(qs(kCuentaA)));
        // 23514 is PostgreSQL's code for a violated check constraint: the rule sits on the row
        // itself and so holds for writes that do not go through the charge.
        QVERIFY(!r.ok);
        QVERIFY2(r.describir().contains(QStringLiteral("23514")), qPrintable(r.describir()));
    }

    // The till and stock procedures refuse an amount or quantity that is not a finite
    // number below 1e9, on both engines alike, and write nothing; a refund's negative
    // amount and ordinary figures pass. `queda`: till rows, entries counted in the till,
    // stock of the product, stock movements.
    void cifrasNoValidasRechazadas_data() {
        QTest::addColumn<QString>("procedimiento");
        QTest::addColumn<QString>("parametros");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("queda");
        // The value goes in as JSON, so the same helper sends a number such as 12.5 or a text such
        // as "doce", and both ways of writing a figure are tried.
        auto caja = [](const Json &v) {
            return qs(
                Json{{"p_empresa_id", kEmpresaA}, {"p_total", v}, {"p_metodo", "efectivo"}}.dump());
        };
        // T2's id serves here just as a uuid for the till session; no ticket is involved.
        auto abrir = [](const Json &v) {
            return qs(Json{
                {"p_empresa_id", kEmpresaA},
                {"p_caja_session_id", T2PgCobro},
                {"p_efectivo_inicial",
                 v}}.dump());
        };
        // `parametro` chooses what is sent: p_cantidad moves the stock by an amount, p_stock_nuevo
        // sets it to one.
        auto stock = [](const char *parametro, const Json &v) {
            return qs(
                Json{{"p_empresa_id", kEmpresaA}, {"p_producto_id", PR}, {parametro, v}}.dump());
        };
        // The untouched state: no till row, nothing counted, stock 10, no movement. Each refused
        // call below must leave exactly this.
        const QString nada = QStringLiteral("0 0 10 0");
        const QString cajaMal = QStringLiteral("error 22023: Importe no válido para la caja");
        const QString stockMal = QStringLiteral("error 22023: Cantidad no válida para el stock");
        // PostgreSQL's own message for a text too large for a double, raised when it converts the
        // value. The embedded engine is expected to answer with the same words, as the test
        // compares the whole text.
        const QString fuera =
            QStringLiteral("error 22003: \"1e309\" is out of range for type double precision");
        struct Valor {
            const char *nombre;
            Json valor;
        };
        // 1e9 itself is refused, so the limit is exclusive. The other values are one finite but
        // huge number and the texts that PostgreSQL reads as infinity or NaN.
        const std::vector<Valor> malos = {{"1e308", 1e308},
                                          {"mil millones", 1e9},
                                          {"Infinity", "Infinity"},
                                          {"-inf", "-inf"},
                                          {"NaN", "NaN"}};
        // Five values by five uses give 25 rows. For restocking, "-inf" is the one value of the
        // list that is not above zero and so meets the other message; NaN gets the general one, as
        // PostgreSQL ranks it above all numbers.
        for (const auto &[nombre, v] : malos) {
            QTest::addRow("caja %s", nombre) << "incrementar_caja" << caja(v) << cajaMal << nada;
            QTest::addRow("apertura %s", nombre)
                << "abrir_caja" << abrir(v)
                << QStringLiteral("error 22023: Efectivo inicial no válido") << nada;
            QTest::addRow("venta de stock %s", nombre)
                << "mover_stock" << stock("p_cantidad", v) << stockMal << nada;
            QTest::addRow("stock fijado %s", nombre)
                << "mover_stock" << stock("p_stock_nuevo", v) << stockMal << nada;
            // Restocking takes only more than zero, and says so first.
            QTest::addRow("reposición %s", nombre)
                << "reponer_stock" << stock("p_cantidad", v)
                << (v == Json("-inf")
                        ? QStringLiteral(
                              "error 22023: La cantidad a reponer debe ser mayor que cero")
                        : stockMal)
                << nada;
        }
        // The text 1e309 is beyond the largest double, about 1.8e308, so it fails while being
        // read, with 22003, before the procedure can judge the amount with its own 22023.
        QTest::newRow("caja texto 1e309") << "incrementar_caja" << caja("1e309") << fuera << nada;
        QTest::newRow("reposición texto 1e309")
            << "reponer_stock" << stock("p_cantidad", "1e309") << fuera << nada;
        QTest::newRow("caja texto que no es número")
            << "incrementar_caja" << caja("doce")
            << R"(error 22P02: invalid input syntax for type double precision: "doce")" << nada;
        // The till row did not exist before the call, so this also shows that the first entry
        // creates it: one row, one entry.
        QTest::newRow("venta") << "incrementar_caja" << caja(12.5) << "ok"
                               << "1 1 10 0";
        // A negative amount is a refund and is accepted. It counts as one entry as well, because
        // the state adds up tickets and refunds.
        QTest::newRow("devolución") << "incrementar_caja" << caja(-11.1) << "ok"
                                    << "1 1 10 0";
        // Opening creates the till row but is neither a sale nor a refund, hence "1 0".
        QTest::newRow("apertura") << "abrir_caja" << abrir(50) << "ok"
                                  << "1 0 10 0";
        // A number sent as text with spaces around it is accepted by both engines: 10 - 2.5 = 7.5,
        // with one movement recorded.
        QTest::newRow("venta de stock en texto")
            << "mover_stock" << stock("p_cantidad", " 2.5 ") << "ok"
            << "0 0 7.5 1";
        QTest::newRow("reposición") << "reponer_stock" << stock("p_cantidad", 2.5) << "ok"
                                    << "0 0 12.5 1";
    }
    // Makes one call on each engine and compares both with the same text, then both states. For a
    // call that passes just the absence of an error is looked at, and the state shows what it did.
    void cifrasNoValidasRechazadas() {
        QFETCH(QString, procedimiento);
        QFETCH(QString, parametros);
        QFETCH(QString, esperado);
        QFETCH(QString, queda);
        reponer();
        const std::string nombre = procedimiento.toStdString();
        const Json p = Json::parse(parametros.toStdString());
        const auto r = rpc_->llamar(nombre, p, Sesion::cuenta(qs(kCuentaA)));
        const QString pg =
            r.codigo.isEmpty() ? QStringLiteral("ok") : "error " + r.codigo + ": " + r.mensaje;
        auto b = embebido();
        QString sqlite = QStringLiteral("ok");
        try {
            // The answer is not kept; waiting for it is what brings a refusal out as an exception.
            qxtest::esperar(b->rpc(nombre, p));
        } catch (const qx::BackendError &e) {
            sqlite = QString::fromStdString("error " + e.code() + ": " + e.message());
        }
        QCOMPARE(pg, esperado);
        QCOMPARE(sqlite, esperado);
        const QString estadoPg =
            servidor_
                .ejecutar(
                    BDPgCobro,
                    QStringLiteral(
                        "SELECT (SELECT count(*) FROM cajas WHERE empresa_id = '%1') || ' ' ||"
                        " (SELECT coalesce(max(num_tickets + num_devoluciones), 0) FROM cajas"
                        " WHERE empresa_id = '%1') || ' ' || (SELECT stock_actual FROM"
                        " productos WHERE id = '%2') || ' ' || (SELECT count(*) FROM"
                        " stock_movimientos WHERE empresa_id = '%1');")
                        .arg(qs(kEmpresaA), qs(PR)))
                .valor();
        const Json cajas = b->seleccionar(Query("cajas").eq("empresa_id", kEmpresaA));
        // Sales and refunds are counted in separate columns, so they are added for either to show;
        // the SQL above adds the same two.
        const int contadas = cajas.empty() ? 0
                                           : cajas.at(0).value("num_tickets", 0) +
                                                 cajas.at(0).value("num_devoluciones", 0);
        const QString estadoSqlite =
            QStringLiteral("%1 %2 %3 %4")
                .arg(cajas.size())
                .arg(contadas)
                .arg(b->seleccionar(Query("productos").eq("id", PR))
                         .at(0)
                         .at("stock_actual")
                         .get<double>())
                .arg(b->seleccionar(Query("stock_movimientos").eq("empresa_id", kEmpresaA)).size());
        QCOMPARE(estadoPg, queda);
        QCOMPARE(estadoSqlite, queda);
    }

    // Brought up to date from an earlier set of migrations, a database ends with the
    // same rules, table by table, as one installed afresh.
    void actualizadaIgualQueNueva() {
        // Needs the main database just to read its rules, so no reponer() is called. The upgraded
        // database is made here, on the same server.
        const QString error = baseActualizada(QStringLiteral("actualizada"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto rn = servidor_.ejecutar(BDPgCobro, QString::fromLatin1(kReglas));
        const auto ra =
            servidor_.ejecutar(QStringLiteral("actualizada"), QString::fromLatin1(kReglas));
        QVERIFY2(rn.ok && ra.ok, qPrintable(rn.describir() + ra.describir()));
        const QStringList nueva = rn.lineas();
        const QStringList actualizada = ra.lineas();
        // Two empty or broken listings would be equal too, so a minimum number of lines is
        // required before comparing.
        QVERIFY2(nueva.size() > 30, qPrintable(rn.salida));
        // Comparing alone would accept two databases that both lack row security, so for these two
        // tables it is checked outright that the second field of their line, the row security
        // flag, is true.
        for (const QString &l : nueva)
            if (l.startsWith(QStringLiteral("numeros_reservados|")) ||
                l.startsWith(QStringLiteral("caja_tickets|")))
                QVERIFY2(l.contains(QStringLiteral("|true|")), qPrintable(l));
        // Goes up to the longer list. value(i) gives an empty text past the end, so a table or
        // function that exists on one side alone is reported as a difference. Line by line
        // comparison relies on the query's ORDER BY.
        for (int i = 0; i < std::max(nueva.size(), actualizada.size()); ++i)
            QCOMPARE(actualizada.value(i), nueva.value(i));
    }

    // References of the newer columns to another company's rows are refused (23503);
    // the same columns naming the company's own rows, or none, pass.
    void referenciasDeOtraEmpresa_data() {
        // `codigo` is the error expected, and an empty one means the statement must pass. The
        // foreign ids are those of real rows of company B, so a reference that looked at the id
        // alone would accept them; 23503 therefore shows that the company is compared too.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("codigo");
        const QString ajena = QStringLiteral("23503");
        QTest::newRow("tickets.rectificacion_id ajeno")
            << "UPDATE tickets SET rectificacion_id = :'tb' WHERE id = :'ta'" << ajena;
        // The ticket points to itself, which is enough to show that a reference within the same
        // company is allowed.
        QTest::newRow("tickets.rectificacion_id propio")
            << "UPDATE tickets SET rectificacion_id = :'ta' WHERE id = :'ta'"
            << "";
        QTest::newRow("impresoras_publicadas.dispositivo_id ajeno")
            << "INSERT INTO impresoras_publicadas (empresa_id, dispositivo_id) VALUES (:'a', "
               ":'dvb')"
            << ajena;
        QTest::newRow("impresoras_publicadas.dispositivo_id propio")
            << "INSERT INTO impresoras_publicadas (empresa_id, dispositivo_id) VALUES (:'a', "
               ":'dva')"
            << "";
        // The ids are inside a jsonb array, where a PostgreSQL foreign key does not reach, so a
        // check of its own has to give this code. The list mixes A's document with B's: a single
        // foreign id is enough to refuse it.
        QTest::newRow("documentos.documentos_destino ajeno")
            << "UPDATE documentos SET documentos_destino = jsonb_build_array(:'da', :'db') "
               "WHERE id = :'da'"
            << ajena;
        QTest::newRow("documentos.documentos_destino propio")
            << "UPDATE documentos SET documentos_destino = jsonb_build_array(:'da') WHERE id = "
               ":'da'"
            << "";
        QTest::newRow("operaciones_log.registro_id ajeno")
            << "INSERT INTO operaciones_log (empresa_id, operacion, registro_id) VALUES (:'a', "
               "'cobrar', :'tb')"
            << ajena;
        QTest::newRow("operaciones_log.usuario_id ajeno")
            << "INSERT INTO operaciones_log (empresa_id, operacion, usuario_id) VALUES (:'a', "
               "'cobrar', :'ub')"
            << ajena;
        QTest::newRow("operaciones_log propio")
            << "INSERT INTO operaciones_log (empresa_id, operacion, registro_id, usuario_id) "
               "VALUES (:'a', 'cobrar', :'ta', :'ua')"
            << "";
        // Reached through the procedure because an account may not insert into this table by hand,
        // as reservasYRoles shows. The procedure must not open a way round the company check.
        QTest::newRow("numeros_reservados.clave ajena (por el procedimiento)")
            << "SELECT consumir_numero(:'a', 'tickets', :'tb')" << ajena;
        QTest::newRow("caja_tickets.ticket_id ajeno (por el procedimiento)")
            << "SELECT incrementar_caja(:'a', 1, 'efectivo', :'tb')" << ajena;
        QTest::newRow("caja_tickets.ticket_id propio (por el procedimiento)")
            << "SELECT incrementar_caja(:'a', 1, 'efectivo', :'ta')"
            << "";
    }
    // Runs each statement as A's administrator inside a transaction that is rolled back, so the
    // shared rows stay as they were and the cases do not affect each other. The statements come
    // without a final semicolon, which is added here. Nothing is committed, so the code has to
    // come from the statement itself.
    void referenciasDeOtraEmpresa() {
        QFETCH(QString, sql);
        QFETCH(QString, codigo);
        const auto r = servidor_.ejecutar(
            BDPgCobro, QStringLiteral("BEGIN;\n") + sql + QStringLiteral(";\nROLLBACK;\n"),
            Sesion::cuenta(qs(kCuentaA)), vars());
        QCOMPARE(r.codigo, codigo);
    }

    // Number reservations and till entries are written only by the procedures; an
    // employee never changes its own role, and only the company's administrator gives
    // or changes roles.
    void reservasYRoles_data() {
        // `cuenta` is the account that writes and 42501 is PostgreSQL's code for insufficient
        // privilege. An empty code means that the write, or the read, must be allowed.
        QTest::addColumn<QString>("cuenta");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("codigo");
        const QString negado = QStringLiteral("42501");
        QTest::newRow("reservar un número a mano")
            << qs(kCuentaA)
            << "INSERT INTO numeros_reservados (empresa_id, contador, clave, numero) VALUES "
               "(:'a', 'tickets', gen_random_uuid(), 1)"
            << negado;
        // There may be no row to change, and the code is expected all the same. Row security would
        // merely hide rows and let the update end with none changed, so this error shows that the
        // right to update the table is not granted.
        QTest::newRow("cambiar una reserva")
            << qs(kCuentaA) << "UPDATE numeros_reservados SET numero = 2" << negado;
        QTest::newRow("borrar una entrada de caja")
            << qs(kCuentaA) << "DELETE FROM caja_tickets" << negado;
        QTest::newRow("apuntar un ticket en caja a mano")
            << qs(kCuentaA)
            << "INSERT INTO caja_tickets (empresa_id, ticket_id, total, metodo) VALUES (:'a', "
               ":'ta', 1, 'efectivo')"
            << negado;
        // Reading stays allowed: the limits of this test are on writing.
        QTest::newRow("leer las reservas propias")
            << qs(kCuentaA) << "SELECT count(*) FROM numeros_reservados"
            << "";
        QTest::newRow("un camarero se hace administrador")
            << qs(UE) << "UPDATE empleados SET rol = 'admin' WHERE id = :'ue'" << negado;
        QTest::newRow("un camarero cambia el rol de otro")
            << qs(UE) << "UPDATE empleados SET rol = 'encargado' WHERE id = :'ue2'" << negado;
        QTest::newRow("un camarero da de alta un administrador")
            << qs(UE)
            << "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES (gen_random_uuid(), "
               ":'a', 'Nuevo', 'admin')"
            << negado;
        // Same role as the account that inserts it, so what is refused is adding an employee at
        // all, and not just giving a higher role.
        QTest::newRow("un camarero da de alta un camarero")
            << qs(UE)
            << "INSERT INTO empleados (id, empresa_id, nombre, rol) VALUES (gen_random_uuid(), "
               ":'a', 'Nuevo', 'camarero')"
            << negado;
        // Not a role but still refused, while clocking in, the next case, passes on the same row:
        // what a waiter may write of its own record depends on the column.
        QTest::newRow("un camarero cambia su nombre")
            << qs(UE) << "UPDATE empleados SET nombre = 'Eva María' WHERE id = :'ue'" << negado;
        QTest::newRow("un camarero ficha")
            << qs(UE) << "UPDATE empleados SET fichado = true WHERE id = :'ue'"
            << "";
        QTest::newRow("el administrador cambia un rol")
            << qs(kCuentaA) << "UPDATE empleados SET rol = 'encargado' WHERE id = :'ue2'"
            << "";
        // The rule that nobody changes its own role holds for the administrator too, even when the
        // new role is a lower one.
        QTest::newRow("el administrador cambia su propio rol")
            << qs(kCuentaA) << "UPDATE empleados SET rol = 'camarero' WHERE id = :'ua'" << negado;
    }
    // Same scheme as the references test, but with the account taken from the data row. Rolling
    // back matters here for the writes that pass: a role change left in place would alter what
    // later cases may do.
    void reservasYRoles() {
        QFETCH(QString, cuenta);
        QFETCH(QString, sql);
        QFETCH(QString, codigo);
        const auto r = servidor_.ejecutar(
            BDPgCobro, QStringLiteral("BEGIN;\n") + sql + QStringLiteral(";\nROLLBACK;\n"),
            Sesion::cuenta(cuenta), vars());
        QCOMPARE(r.codigo, codigo);
    }
};

// Runs without a graphical session, as nothing here draws. The class with Q_OBJECT is defined in
// this .cpp, so the code moc generates for it has to be included below, after the class.
QTEST_GUILESS_MAIN(TestPgCobro)
#include "test_pg_cobro.moc"

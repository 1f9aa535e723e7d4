// The clock-out procedure of the hosted database, on a real PostgreSQL 15, side by side
// with the embedded engine's: the same answers and the same rows left behind for the
// same calls (a clock-out, its retry, an employee who is not clocked in, one of another
// company), and the caller's company is checked.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

#include <memory>

using qx::Json;
using qx::Query;
using namespace qxtest::pg;

namespace {

const QString BDPgFichajes = QStringLiteral("quexal");
const std::string W1 = "0a000000-0000-4000-8000-0000000000a2";  // clocked in since 07:00
const std::string W2 = "0a000000-0000-4000-8000-0000000000a3";  // out
const std::string W3 = "0a000000-0000-4000-8000-0000000000a4";  // clocked in, no start
// Only F1 and F3 end up as rows. F2 is passed in the calls expected to be refused, so a stray F2
// row would show up in the count of two. F1 sorts before F3, which fixes their positions in the
// final check.
const std::string F1 = "f1000000-0000-4000-8000-000000000001";
const std::string F2 = "f2000000-0000-4000-8000-000000000002";
const std::string F3 = "f3000000-0000-4000-8000-000000000003";

// Both engines are loaded from this one object, so a difference found later comes from the calls
// and not from the starting data. Companies are listed before the employees that point at them
// through empresa_id. Berta is clocked in on purpose: the error expected for her cannot be put
// down to her having no open period.
const Json &filasInicialesPgFichajes() {
    static const Json filas = {
        {"empresas",
         {{{"id", kEmpresaA}, {"nombre", "Alfa"}}, {{"id", kEmpresaB}, {"nombre", "Beta"}}}},
        {"empleados",
         {{{"id", kCuentaA},
           {"empresa_id", kEmpresaA},
           {"nombre", "Ana"},
           {"fichado", false},
           {"fichado_desde", nullptr}},
          {{"id", kCuentaB},
           {"empresa_id", kEmpresaB},
           {"nombre", "Berta"},
           {"fichado", true},
           {"fichado_desde", "2025-06-10T06:00:00Z"}},
          {{"id", W1},
           {"empresa_id", kEmpresaA},
           {"nombre", "Luis"},
           {"fichado", true},
           {"fichado_desde", "2025-06-10T07:00:00Z"}},
          {{"id", W2},
           {"empresa_id", kEmpresaA},
           {"nombre", "Eva"},
           {"fichado", false},
           {"fichado_desde", nullptr}},
          {{"id", W3},
           {"empresa_id", kEmpresaA},
           {"nombre", "Íñigo"},
           {"fichado", true},
           {"fichado_desde", nullptr}}}},
    };
    return filas;
}

// The company defaults to A whatever account makes the call, which lets a test pair A's company
// with an employee or a session of B. The JSON value copies the text of hora, so a temporary from
// qPrintable may be passed.
Json salida(const std::string &empleado, const std::string &fichaje, const char *hora,
            const std::string &empresa = kEmpresaA) {
    return {{"p_empresa_id", empresa},
            {"p_empleado_id", empleado},
            {"p_fichaje_id", fichaje},
            {"p_empleado_nombre", "Nombre Completo"},
            {"p_salida", hora}};
}

// Comparable between the engines: keys sorted, instants as UTC texts.
Json normalizarPgFichajes(const Json &v) {
    // Works recursively, so the same function serves a single returned row, a null answer and the
    // whole state object with its nested arrays.
    if (v.is_object()) {
        // A function that returns a row type can answer with a row whose fields are all null.
        // Collapsing it to a plain null makes it equal to the other engine's null answer.
        if (v.contains("id") && v.at("id").is_null()) return Json();  // a null composite
        // Plain nlohmann::json keeps its keys in a sorted map, which is what makes the column
        // order of each engine irrelevant.
        nlohmann::json o = nlohmann::json::object();
        for (const auto &[k, x] : v.items()) {
            if ((k == "entrada" || k == "salida" || k == "fichado_desde") && x.is_string()) {
                // Different spellings of one instant meet here: 2025-06-10T07:00:00+00:00 and
                // 2025-06-10T07:00:00Z both become 2025-06-10T07:00:00.000Z. Text that does not
                // parse becomes "?". A null time is not a string, so it takes the other branch and
                // stays null.
                const auto t = qx::leerFechaIso(x.get<std::string>());
                o[k] = t ? qx::fechaIsoUtc(*t) : "?";
            } else {
                // The text round trip converts between the two JSON types; line by line, inner
                // objects arrive already normalised.
                o[k] = nlohmann::json::parse(normalizarPgFichajes(x).dump());
            }
        }
        return Json::parse(o.dump());
    }
    // Element order is kept, so lists must come from queries with a fixed order; both state
    // readers sort by id.
    if (v.is_array()) {
        Json out = Json::array();
        for (const auto &x : v) out.push_back(normalizarPgFichajes(x));
        return out;
    }
    return v;
}

}  // namespace

// The PostgreSQL database is filled once and shared by all the tests, while each test that needs
// the embedded engine builds a new one in memory. Qt Test runs the slots in declaration order, and
// ambosMotoresResponden compares whole tables, so it has to stay ahead of the test that adds
// employees and periods.
class TestPgFichajes : public QObject, public PruebaConLlamadas {
    Q_OBJECT

    Json estadoPg() {
        // json_agg over no rows gives null, hence the coalesce to an empty array. The employee
        // columns must match those selected in estadoSqlite, or the two states would differ by
        // shape alone.
        return normalizarPgFichajes(consultarJson(
            servidor_, BDPgFichajes,
            QStringLiteral("SELECT json_build_object("
                           " 'empleados', (SELECT json_agg(json_build_object('id', id, 'fichado', "
                           "fichado, 'fichado_desde', fichado_desde) ORDER BY id) FROM empleados),"
                           " 'fichajes', coalesce((SELECT json_agg(to_json(f) ORDER BY id) FROM "
                           "fichajes f), '[]'));")));
    }
    static Json estadoSqlite(qx::SqliteBackend &b) {
        return normalizarPgFichajes(
            {{"empleados",
              b.seleccionar(Query("empleados", "id, fichado, fichado_desde").orderBy("id"))},
             {"fichajes", b.seleccionar(Query("fichajes").orderBy("id"))}});
    }
    // A failure becomes the text "error " plus its code, the same form llamarSqlite builds from
    // the exception. Comparing two answers therefore also compares the error codes.
    Json llamarPg(const Json &p, const std::string &cuenta = kCuentaA) {
        const auto r = rpc_->llamar("registrar_salida_fichaje", p, Sesion::cuenta(qs(cuenta)));
        if (!r.codigo.isEmpty()) return "error " + r.codigo.toStdString();
        return normalizarPgFichajes(r.valores.at(0));
    }
    static Json llamarSqlite(qx::SqliteBackend &b, const Json &p) {
        try {
            return normalizarPgFichajes(qxtest::esperar(b.rpc("registrar_salida_fichaje", p)));
        } catch (const qx::BackendError &e) {
            return "error " + e.code();
        }
    }

private Q_SLOTS:
    void initTestCase() {
        QXTEST_PG_COMPROBAR_ARRANQUE(iniciar(BDPgFichajes, false, filasInicialesPgFichajes()));
    }
    void cleanupTestCase() { detener(); }

    void ambosMotoresResponden() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasInicialesPgFichajes().items())
            b.insertar(tabla, filas, false);
        // The order matters, since each call acts on the state left by the ones before: W1 is
        // clocked out by the first, which is why the third, with a new period id, finds nothing to
        // close.
        const std::vector<std::pair<Json, QString>> llamadas{
            {salida(W1, F1, "2025-06-10T15:00:00Z"), "fila"},
            {salida(W1, F1, "2025-06-10T15:05:00Z"), "fila"},         // retry: the same row
            {salida(W1, F2, "2025-06-10T16:00:00Z"), "nulo"},         // no longer clocked in
            {salida(W2, F2, "2025-06-10T16:00:00Z"), "nulo"},         // never clocked in
            {salida(W3, F3, "2025-06-10T16:00:00Z"), "fila"},         // no start time
            {salida(kCuentaB, F2, "2025-06-10T16:00:00Z"), "error"},  // B's employee through A
        };
        for (const auto &[p, esperado] : llamadas) {
            const Json pg = llamarPg(p), sq = llamarSqlite(b, p);
            QVERIFY2(pg == sq, (pg.dump() + " / " + sq.dump()).c_str());
            // Error answers are strings, so whatever is neither an object nor null counts as an
            // error.
            const QString tipo = pg.is_object() ? "fila" : pg.is_null() ? "nulo" : "error";
            QCOMPARE(tipo, esperado);
        }
        const Json final = estadoPg();
        QVERIFY2(final == estadoSqlite(b), (final.dump() + "\n" + estadoSqlite(b).dump()).c_str());
        // Six calls leave two rows, F1 and F3: the retry adds none.
        QCOMPARE(final.at("fichajes").size(), std::size_t(2));
        const Json &f1 = final.at("fichajes").at(0);
        QVERIFY(f1.at("entrada") == Json("2025-06-10T07:00:00.000Z"));
        // Still 15:00, although the retry sent 15:05: the first exit time stands.
        QVERIFY(f1.at("salida") == Json("2025-06-10T15:00:00.000Z"));
        // The stored name is the one sent in the call, not the "Luis" of the employee's row.
        QVERIFY(f1.at("empleado_nombre") == Json("Nombre Completo"));
        QVERIFY(final.at("fichajes").at(1).at("entrada").is_null());
    }

    // An exit time given with an offset (or none, or fractions) is stored as the UTC
    // instant, on PostgreSQL as timestamptz and on the embedded engine as its UTC text,
    // and the period read back has that instant.
    void salidaConHusoGuardadaEnUtc_data() {
        QTest::addColumn<QString>("hora");
        QTest::addColumn<QString>("utc");
        QTest::newRow("verano") << "2025-06-10T17:00:00+02:00"
                                << "2025-06-10T15:00:00.000Z";
        // West of Greenwich the offset is added: 12:30 plus 3:30 gives 16:00, and the 250 ms must
        // survive.
        QTest::newRow("al oeste, con fracción") << "2025-06-10T12:30:00.250-03:30"
                                                << "2025-06-10T16:00:00.250Z";
        // Taking three hours from 01:15 on the 11th lands at 22:15 on the 10th, so the date has to
        // move too.
        QTest::newRow("cambia de día") << "2025-06-11T01:15:00+03:00"
                                       << "2025-06-10T22:15:00.000Z";
        QTest::newRow("ya en utc") << "2025-06-10T18:00:00Z"
                                   << "2025-06-10T18:00:00.000Z";
    }
    void salidaConHusoGuardadaEnUtc() {
        QFETCH(QString, hora);
        QFETCH(QString, utc);
        // New ids for each data row, because the PostgreSQL database keeps the employee and the
        // period of the previous one.
        const std::string empleado = qx::nuevoUuid(), fichaje = qx::nuevoUuid();
        const Json fila = Json::array({{{"id", empleado},
                                        {"empresa_id", kEmpresaA},
                                        {"nombre", "Rocío"},
                                        {"fichado", true},
                                        {"fichado_desde", "2025-06-10T07:00:00.000Z"}}});
        const auto alta = insertarFilas(servidor_, BDPgFichajes, esquema_, "empleados", fila,
                                        Sesion::propietario());
        QVERIFY2(alta.ok, qPrintable(alta.describir()));
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, filas] : filasInicialesPgFichajes().items())
            b.insertar(tabla, filas, false);
        b.insertar("empleados", fila, false);

        const Json p = salida(empleado, fichaje, qPrintable(hora));
        QVERIFY(llamarPg(p).is_object());
        QVERIFY(llamarSqlite(b, p).is_object());
        // The text is built in UTC by the query itself, so the result does not depend on the
        // session's time zone.
        const auto pg = servidor_.ejecutar(
            BDPgFichajes,
            QStringLiteral("SELECT to_char(salida AT TIME ZONE 'UTC', "
                           "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"') FROM fichajes WHERE id = :'f';"),
            Sesion::propietario(), Variables{{QStringLiteral("f"), qs(fichaje)}});
        QVERIFY2(pg.ok, qPrintable(pg.describir()));
        QCOMPARE(pg.lineas(), QStringList{utc});
        // Reads the stored text straight from the table, so what is compared is the value on disk
        // format and not one rewritten by the query layer.
        auto guardada = b.baseDatos().preparar("SELECT salida FROM fichajes WHERE id = ?");
        guardada.enlazar(1, fichaje);
        QVERIFY(guardada.paso());
        QCOMPARE(QString::fromStdString(guardada.texto(0)), utc);

        // Read back through a query, the same instant as given.
        const Json leida =
            qxtest::esperar(b.select(Query("fichajes", "salida").eq("id", fichaje))).at(0);
        const auto instante = qx::leerFechaIso(leida.at("salida").get<std::string>());
        QVERIFY(instante);
        // The expected instant comes from Qt's own parser applied to the original text, offset
        // included: 17:00+02:00 and 15:00Z give the same milliseconds.
        QCOMPARE(instante->toMSecsSinceEpoch(),
                 QDateTime::fromString(hora, Qt::ISODateWithMs).toMSecsSinceEpoch());
    }

    // An account of B cannot close a period of A's company (42501), and A's employee
    // stays clocked in.
    void otraEmpresaRechazada() {
        // The session is B's while the parameters name company A and its employee Ana. She is not
        // clocked in, so without the company check the answer would be null, as for W2, rather
        // than 42501, PostgreSQL's code for insufficient privilege.
        const Json r = llamarPg(
            salida(kCuentaA, "f9000000-0000-4000-8000-000000000009", "2025-06-10T16:00:00Z"),
            kCuentaB);
        QVERIFY2(r == Json("error 42501"), r.dump().c_str());
    }
};

// Runs on QCoreApplication, with no display needed. The moc file is included below because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestPgFichajes)
#include "test_pg_fichajes.moc"

// Row security of the hosted database, on a real PostgreSQL 15: with two companies, an
// account of one reads, changes and deletes none of the other's rows, and cannot write
// rows into it, in every table of backend/schema.sql. Each table gets a row per
// company written as service_role with the least values its columns accept.

#include "core/backend/pg/base_quexal.h"
#include "support/soporte.h"

#include <QTest>
#include <QUuid>

#include <algorithm>
#include <set>

using qx::Json;
using namespace qxtest::pg;

namespace {

// Checks what each kind of session can do to each table by queuing SQL steps into one script,
// running it once and comparing the recorded results by step number. Start-up seeds two companies
// and one administrator for each, and both tests build on those rows. The per-table test picks its
// expectations from the table's access class: the companies table, procedure-only, shared,
// read-only for its company, or ordinary. The second test then runs single statements as A's
// account and compares the outcome with an expected SQLSTATE. The database is kept between tests,
// so later seeds have to tolerate rows that are already there.
const QString BD = QStringLiteral("quexal");
const QString EA = QStringLiteral("aaaaaaaa-0000-4000-8000-00000000000a");  // company A
const QString EB = QStringLiteral("bbbbbbbb-0000-4000-8000-00000000000b");  // company B
// An account belongs to a company through an empleados row with the same id; initTestCase writes
// those rows for UA and UB, and UX gets none.
const QString UA = QStringLiteral("0a000000-0000-4000-8000-0000000000a1");  // account of A
const QString UB = QStringLiteral("0b000000-0000-4000-8000-0000000000b1");  // account of B
const QString UX =
    QStringLiteral("0c000000-0000-4000-8000-0000000000c1");  // account without employee row

// Tables that only procedures reach (the migrations close them to every account), and
// tables only procedures write (accounts read their own company's rows).
const std::set<std::string> &soloProcedimientos() {
    // A name in this set sends the table to the branch of cadaTabla where even a SELECT by an
    // account must fail with 42501, so a result of zero rows is not enough.
    static const std::set<std::string> tablas{"verifactu_certificados", "seguimiento_intentos"};
    return tablas;
}
const std::set<std::string> &lecturaPropia() {
    // These tables share the seeding and reading steps of the ordinary ones, but a write to the
    // account's own row must end in an error, not merely touch zero rows.
    static const std::set<std::string> tablas{"verifactu_cadena", "numeros_reservados",
                                              "caja_tickets"};
    return tablas;
}

// QUuid puts braces around its text by default; without them the ids have the same form as the
// constants above.
QString nuevoId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A value the column accepts, different on every call where it may be part of a key.
Json valorMinimo(const qx::sqlite::Columna &c) {
    // The counter is static, so texts never repeat within the run, whatever the table: x1, x2, x3
    // and so on. Numbers, flags and dates are the same on every call, so two rows whose key had
    // one of those types would collide.
    static int n = 0;
    using qx::sqlite::TipoColumna;
    switch (c.tipo) {
    case TipoColumna::Uuid:
        return nuevoId().toStdString();
    case TipoColumna::Texto:
        return "x" + std::to_string(++n);
    case TipoColumna::Entero:
        return 0;
    case TipoColumna::Real:
        return 0.0;
    case TipoColumna::Booleano:
        return false;
    case TipoColumna::Json:
        return Json::object();
    case TipoColumna::Instante:
        return "2025-01-01T00:00:00Z";
    case TipoColumna::Fecha:
        return "2025-01-01";
    }
    // Reached only when the type matches none of the cases; the value becomes a JSON null.
    return nullptr;
}

// The least row of `t` for company `empresa`: the company, the key, and a value for every
// column that refuses null and has no default. Other references must be nullable.
Json filaMinima(const qx::sqlite::Tabla &t, const QString &empresa, QString &error) {
    Json f = Json::object();
    for (const auto &c : t.columnas) {
        // Key columns are filled even when they have a default, because cadaTabla must know the
        // key before the insert runs in order to name the row in later steps.
        const bool clave = std::find(t.clavePrimaria.begin(), t.clavePrimaria.end(), c.nombre) !=
                           t.clavePrimaria.end();
        // Handled before the reference check below, so a reference declared on empresa_id does not
        // raise the error.
        if (c.nombre == "empresa_id") {
            f[c.nombre] = empresa.toStdString();
            continue;
        }
        // Nullable and defaulted columns are left out for the database to fill. A NOT NULL column
        // with a default is therefore skipped, and one without a default gets a value.
        if (!clave && (!c.noNulo || c.defecto)) continue;
        // A made-up value would point at no row, so a required reference is reported through
        // `error`. The row is still completed; the caller has to look at `error` before using it,
        // and ejecutar in cadaTabla does so.
        for (const auto &fk : t.clavesAjenas)
            if (std::find(fk.columnas.begin(), fk.columnas.end(), c.nombre) != fk.columnas.end())
                error = QStringLiteral("no sé rellenar %1.%2, que apunta a %3")
                            .arg(QString::fromStdString(t.nombre), QString::fromStdString(c.nombre),
                                 QString::fromStdString(fk.tablaRef));
        f[c.nombre] = valorMinimo(c);
    }
    return f;
}

}  // namespace

// One server and one database serve the whole class: initTestCase starts them and the tests add to
// what they find there. Each data row of cadaTabla works on a different table, so its seeds do not
// meet those of another row.
class TestPgAislamiento : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    // Loaded once in initTestCase; the inserts are composed from its column descriptions.
    qx::sqlite::Esquema esquema_;

private Q_SLOTS:
    void initTestCase() {
        // A machine that cannot run PostgreSQL skips the class instead of failing it; QSKIP in
        // initTestCase skips all the test functions.
        const QString motivo = ServidorPg::motivoParaNoPoder();
        if (!motivo.isEmpty())
            QSKIP(qPrintable(QStringLiteral("Sin PostgreSQL para probar: ") + motivo));
        esquema_ = qx::sqlite::Esquema::desdeArchivo(qxtest::archivoEsquema().toStdString());
        QString error;
        QVERIFY2(servidor_.iniciar(error), qPrintable(error));
        error = prepararBase(servidor_, BD, false);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The companies go in before the employees, which name them by empresa_id. The owner
        // writes them because accounts are refused inserts here, as cadaTabla checks. The names
        // Alfa and Beta are compared again there.
        auto r = insertarFilas(servidor_, BD, esquema_, "empresas",
                               {{{"id", EA.toStdString()}, {"nombre", "Alfa"}},
                                {{"id", EB.toStdString()}, {"nombre", "Beta"}}},
                               Sesion::propietario());
        QVERIFY2(r.ok, qPrintable(r.describir()));
        // The employee's id is the account's own id, which is what ties Sesion::cuenta(UA) to
        // company A and Sesion::cuenta(UB) to company B.
        r = insertarFilas(
            servidor_, BD, esquema_, "empleados",
            // Each company's administrator: what only an administrator writes is open to it.
            {{{"id", UA.toStdString()},
              {"empresa_id", EA.toStdString()},
              {"nombre", "Ana"},
              {"rol", "admin"}},
             {{"id", UB.toStdString()},
              {"empresa_id", EB.toStdString()},
              {"nombre", "Bea"},
              {"rol", "admin"}}},
            Sesion::propietario());
        QVERIFY2(r.ok, qPrintable(r.describir()));
    }
    void cleanupTestCase() { servidor_.detener(); }

    // Every table of the schema, read from the same file the migrations load.
    void cadaTabla_data() {
        // The table name is both the data and the row's tag, so a failure names its table, and a
        // table added to the schema is tested without touching this function.
        QTest::addColumn<QString>("tabla");
        const auto esquema =
            qx::sqlite::Esquema::desdeArchivo(qxtest::archivoEsquema().toStdString());
        for (const auto &t : esquema.tablas())
            QTest::newRow(t.nombre.c_str()) << QString::fromStdString(t.nombre);
    }
    // Works in two phases. First each statement is queued with g.paso, which returns its index in
    // the script; then EJECUTAR runs them all and the checks look results up by that index. The
    // order of queuing is the order of execution, so moving a step changes what the later ones
    // find.
    void cadaTabla() {
        QFETCH(QString, tabla);
        const qx::sqlite::Tabla &t = *esquema_.tabla(tabla.toStdString());
        const QString T = QStringLiteral("public.") + identificador(t.nombre);
        const Sesion cuentaA = Sesion::cuenta(UA), cuentaB = Sesion::cuenta(UB),
                     sinEmpleado = Sesion::cuenta(UX);
        Guion g;
        // Script variables are written :'a' in the SQL, which psql replaces with the value as a
        // quoted literal.
        g.variables() = {{QStringLiteral("a"), EA}, {QStringLiteral("b"), EB}};
        QString error;
        // Queues an insert and returns its step index. A problem in composing the SQL is left in
        // the shared `error`, which ejecutar reports before anything runs.
        auto insertar = [&](const Sesion &s, const Json &filas, const QString &nombre) {
            return g.paso(
                s, sqlInsertarFilas(esquema_, t.nombre, filas, nombre, g.variables(), error));
        };
        auto contar = [&](const Sesion &s) {
            return g.paso(s, QStringLiteral("SELECT count(*) FROM %1;").arg(T));
        };
        // Filled only by ejecutar. The checkers below index it without a bounds check, so they may
        // be used only after EJECUTAR has passed.
        std::vector<Resultado> r;
        // Runs the steps; returns what went wrong, or empty.
        auto ejecutar = [&]() -> QString {
            // An error from filaMinima or from composing an insert stops here, before the server
            // is called. A refused step still counts as a result, so expected refusals pass; fewer
            // results than steps means the script broke off, and the last result tells why.
            if (!error.isEmpty()) return error;
            r = servidor_.ejecutar(BD, g);
            if (int(r.size()) == g.tamano()) return {};
            return r.empty() ? QStringLiteral("psql no respondió") : r.back().describir();
        };
        // The step must succeed and print exactly this text. Columns are separated by a bar, so
        // two counts of 0 and 1 read "0|1".
        auto da = [&](int paso, const char *salida) {
            return r[size_t(paso)].ok && r[size_t(paso)].salida.trimmed() == QLatin1String(salida);
        };
        // 42501 is PostgreSQL's insufficient_privilege, raised both for a missing table grant and
        // for a new row that breaks a row policy. Any other error, such as a constraint violation,
        // fails the check. An UPDATE or DELETE whose target rows a policy hides raises nothing and
        // affects zero rows, so those cases are checked with da and "0".
        auto rechazado = [&](int paso) {
            return !r[size_t(paso)].ok && r[size_t(paso)].codigo == QStringLiteral("42501");
        };
        auto que = [&](int paso) {
            return QStringLiteral("paso %1: %2 → %3")
                .arg(paso)
                .arg(g.pasos()[size_t(paso)].second, r[size_t(paso)].describir());
        };
// Macros and not lambdas, because QVERIFY2 returns from the function it is expanded in; inside a
// lambda it would leave only the lambda and the test would carry on after a failure.
#define PASO(condicion, paso) QVERIFY2(condicion, qPrintable(que(paso)))
#define EJECUTAR()                                                                                 \
    do {                                                                                           \
        const QString fallo = ejecutar();                                                          \
        QVERIFY2(fallo.isEmpty(), qPrintable(fallo));                                              \
    } while (0)

        // anon reads nothing at all.
        const int anonimo = contar(Sesion::anonimo());

        // Here the company is the row's own id, so the comparisons use id and not empresa_id.
        if (t.nombre == "empresas") {
            // An account reads its own company and writes none.
            const int lee =
                g.paso(cuentaA, QStringLiteral("SELECT count(*) FILTER (WHERE id <> :'a'), "
                                               "count(*) FILTER (WHERE id = :'a') FROM %1;")
                                    .arg(T));
            // Expected to succeed with 0: the account may query the table, but with no employee
            // row it has no company to see. The anonymous session, in contrast, must be refused
            // outright.
            const int sinEmpresa = contar(sinEmpleado);
            // The braced list is evaluated left to right, so the steps are queued as written. Even
            // the statements aimed at B's row must raise 42501; a row filter alone would let them
            // succeed while touching nothing.
            const std::vector<int> escrituras{
                g.paso(cuentaA,
                       QStringLiteral("UPDATE %1 SET nombre = 'x' WHERE id = :'a';").arg(T)),
                g.paso(cuentaA,
                       QStringLiteral("UPDATE %1 SET nombre = 'x' WHERE id = :'b';").arg(T)),
                g.paso(cuentaA, QStringLiteral("DELETE FROM %1 WHERE id = :'b';").arg(T)),
                insertar(cuentaA, Json::array({{{"nombre", "Nueva"}}}), QStringLiteral("nueva"))};
            // Read by the owner after all the attempts: the two original names show that no
            // rename, delete or insert took effect.
            const int quedan = g.paso(
                Sesion::propietario(),
                QStringLiteral("SELECT string_agg(nombre, ',' ORDER BY nombre) FROM %1;").arg(T));
            EJECUTAR();
            PASO(rechazado(anonimo), anonimo);
            // No row of another company, and exactly one of its own.
            PASO(da(lee, "0|1"), lee);
            PASO(da(sinEmpresa, "0"), sinEmpresa);
            for (int paso : escrituras) PASO(rechazado(paso), paso);
            PASO(da(quedan, "Alfa,Beta"), quedan);
            return;
        }

        if (soloProcedimientos().count(t.nombre)) {
            // Reached only through procedures: no account touches it, even its own
            // company's row.
            const int semilla =
                insertar(Sesion::servicio(), Json::array({filaMinima(t, EA, error)}),
                         QStringLiteral("semilla"));
            // Counting must be refused too, not answer 0. B's account tries a row for its own
            // company, so the refusal cannot be put down to crossing companies. The DELETE filters
            // by company only where the table has that column.
            const std::vector<int> accesos{
                contar(cuentaA), contar(sinEmpleado),
                insertar(cuentaB, Json::array({filaMinima(t, EB, error)}), QStringLiteral("nueva")),
                g.paso(cuentaA, (t.columna("empresa_id")
                                     ? QStringLiteral("DELETE FROM %1 WHERE empresa_id = :'a';")
                                     : QStringLiteral("DELETE FROM %1;"))
                                    .arg(T))};
            // Counted by the service session after the attempts: 1 means the seeded row survived
            // and B's insert added none.
            const int queda = contar(Sesion::servicio());
            EJECUTAR();
            PASO(r[size_t(semilla)].ok, semilla);
            PASO(rechazado(anonimo), anonimo);
            for (int paso : accesos) PASO(rechazado(paso), paso);
            PASO(da(queda, "1"), queda);
            return;
        }

        // Only app_version is expected here. A new table without empresa_id stops at the
        // comparison below until it gets its place in soloProcedimientos or a branch of its own.
        if (!t.columna("empresa_id")) {
            // Rows shared by every company: read by any account, written by none.
            QCOMPARE(tabla, QStringLiteral("app_version"));
            const int semilla = insertar(Sesion::servicio(),
                                         {{{"version", "1.0.0"}, {"notas", "uno"}},
                                          {{"version", "1.1.0"}, {"notas", "dos"}}},
                                         QStringLiteral("semilla"));
            // Both accounts must count 2: belonging to a company makes no difference for these
            // rows.
            const int lee = contar(cuentaA), leeSinEmpresa = contar(sinEmpleado);
            const std::vector<int> escrituras{
                g.paso(cuentaA, QStringLiteral("UPDATE %1 SET notas = 'x';").arg(T)),
                g.paso(cuentaA, QStringLiteral("DELETE FROM %1;").arg(T)),
                insertar(cuentaA, Json::array({{{"version", "9.9.9"}}}), QStringLiteral("nueva"))};
            const int quedan = g.paso(
                Sesion::propietario(),
                QStringLiteral("SELECT string_agg(notas, ',' ORDER BY notas) FROM %1;").arg(T));
            EJECUTAR();
            PASO(r[size_t(semilla)].ok, semilla);
            PASO(rechazado(anonimo), anonimo);
            PASO(da(lee, "2"), lee);
            PASO(da(leeSinEmpresa, "2"), leeSinEmpresa);
            for (int paso : escrituras) PASO(rechazado(paso), paso);
            // The notes in alphabetical order, both unchanged; the attempted update would have
            // turned them into x.
            PASO(da(quedan, "dos,uno"), quedan);
            return;
        }

        // The steps below find a row by one key value, :'ka' or :'kb', so a composite key needs a
        // different test.
        QCOMPARE(t.clavePrimaria.size(), size_t(1));
        const std::string &clave = t.clavePrimaria.front();
        const QString K = identificador(clave);
        // Built once and kept, since every call of filaMinima makes a new key; the later inserts
        // rely on that to avoid colliding with these two rows.
        const Json filaA = filaMinima(t, EA, error), filaB = filaMinima(t, EB, error);
        // Reading the key as a string throws for a numeric one, so tables that get here need a key
        // whose value is text, such as a uuid.
        g.variables().insert(QStringLiteral("ka"),
                             QString::fromStdString(filaA.at(clave).get<std::string>()));
        g.variables().insert(QStringLiteral("kb"),
                             QString::fromStdString(filaB.at(clave).get<std::string>()));
        // Three counts in one line: rows not belonging to company `donde`, A's seeded row, and B's
        // seeded row. IS DISTINCT FROM also counts rows whose empresa_id is null, which <> would
        // miss. A's account should get "0|1|0" and B's "0|0|1".
        auto filas = [&](const Sesion &s, const QString &donde) {
            return g.paso(s, QStringLiteral(
                                 "SELECT count(*) FILTER (WHERE empresa_id IS DISTINCT FROM :'%3'),"
                                 " count(*) FILTER (WHERE %2 = :'ka'), count(*) FILTER (WHERE %2 = "
                                 ":'kb') FROM %1;")
                                 .arg(T, K, donde));
        };
        // RETURNING inside the CTE turns the number of affected rows into ordinary output that da
        // can compare. The table name goes into `sentencia` first, and the result then fills the
        // outer text. A row hidden from the account gives "0", not an error.
        auto afectadas = [&](const QString &sentencia, const char *fila) {
            return g.paso(cuentaA,
                          QStringLiteral(
                              "WITH x AS (%1 WHERE %2 = :'%3' RETURNING 1) SELECT count(*) FROM x;")
                              .arg(sentencia.arg(T), K, QLatin1String(fila)));
        };
        // Setting empresa_id to itself changes no data and uses a column that every table reaching
        // this point has, so one statement serves them all.
        const QString cambiar = QStringLiteral("UPDATE %1 SET empresa_id = empresa_id"),
                      borrar = QStringLiteral("DELETE FROM %1");

        // Both rows must exist before the reads: without B's row, the zeros expected for it would
        // prove nothing.
        const int semilla =
            insertar(Sesion::servicio(), Json::array({filaA, filaB}), QStringLiteral("semilla"));
        // Queued before any change, while A's seeded row is still in place.
        const int leeA = filas(cuentaA, QStringLiteral("a"));
        const int leeSinEmpresa = contar(sinEmpleado);

        if (lecturaPropia().count(t.nombre)) {
            // Its own company's rows an account reads, and writes none, not even its own.
            const std::vector<int> escrituras{
                g.paso(cuentaA,
                       QStringLiteral("UPDATE %1 SET empresa_id = empresa_id WHERE %2 = :'ka';")
                           .arg(T, K)),
                g.paso(cuentaA, QStringLiteral("DELETE FROM %1 WHERE %2 = :'ka';").arg(T, K)),
                insertar(cuentaA, Json::array({filaMinima(t, EA, error)}),
                         QStringLiteral("nueva_a"))};
            // Comes after A's attempts, so it also shows that B's row is still visible to its own
            // account.
            const int leeB = filas(cuentaB, QStringLiteral("b"));
            EJECUTAR();
            PASO(r[size_t(semilla)].ok, semilla);
            PASO(rechazado(anonimo), anonimo);
            PASO(da(leeA, "0|1|0"), leeA);
            PASO(da(leeSinEmpresa, "0"), leeSinEmpresa);
            for (int paso : escrituras) PASO(rechazado(paso), paso);
            PASO(da(leeB, "0|0|1"), leeB);
            return;
        }

        // A's account sees its row and none of B's; changing or deleting B's row touches
        // nothing, while the same statement on its own row does.
        const int cambiaB = afectadas(cambiar, "kb"), borraB = afectadas(borrar, "kb"),
                  cambiaA = afectadas(cambiar, "ka");
        // Moving its own row into B, or writing a new row for B, is refused.
        const int mueveAB = g.paso(
            cuentaA, QStringLiteral("UPDATE %1 SET empresa_id = :'b' WHERE %2 = :'ka';").arg(T, K));
        // A fresh key is used, so the row differs from B's seeded one and the company is what
        // makes it unacceptable.
        const int escribeB =
            insertar(cuentaA, Json::array({filaMinima(t, EB, error)}), QStringLiteral("nueva_b"));
        // An account without employee row writes nowhere.
        const int escribeSinEmpresa = insertar(sinEmpleado, Json::array({filaMinima(t, EA, error)}),
                                               QStringLiteral("nueva_x"));
        // Its own rows the account deletes and writes.
        const int borraA = afectadas(borrar, "ka");
        // Must follow the delete: a table such as cajas holds one row per company, and the new row
        // would clash with the seeded one.
        const int escribeA =
            insertar(cuentaA, Json::array({filaMinima(t, EA, error)}), QStringLiteral("nueva_a"));
        // B's row is still there and still B's; B's account sees it and nothing of A's.
        const int quedaB =
            g.paso(Sesion::propietario(),
                   QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :'kb' AND empresa_id = :'b';")
                       .arg(T, K));
        // By now A has a newly written row, so the leading 0 in "0|0|1" shows that B's account
        // does not see it.
        const int leeB = filas(cuentaB, QStringLiteral("b"));
        EJECUTAR();

        PASO(r[size_t(semilla)].ok, semilla);
        PASO(rechazado(anonimo), anonimo);
        PASO(da(leeA, "0|1|0"), leeA);
        // The query is allowed and finds nothing, unlike the anonymous one, which is refused.
        PASO(da(leeSinEmpresa, "0"), leeSinEmpresa);
        PASO(da(cambiaB, "0"), cambiaB);
        PASO(da(borraB, "0"), borraB);
        PASO(da(cambiaA, "1"), cambiaA);
        PASO(rechazado(mueveAB), mueveAB);
        // The code alone could also come from a missing grant on the table. The message shows that
        // a row policy made the refusal, which matters here because the account does have the
        // right to insert, as escribeA confirms.
        PASO(rechazado(escribeB) &&
                 r[size_t(escribeB)].mensaje.contains(QStringLiteral("row-level security")),
             escribeB);
        PASO(rechazado(escribeSinEmpresa), escribeSinEmpresa);
        // A counter is never deleted, not even by its company (numbers only go up).
        if (t.nombre == "contadores")
            PASO(!r[size_t(borraA)].ok && r[size_t(borraA)].codigo == QStringLiteral("23514"),
                 borraA);
        else
            PASO(da(borraA, "1"), borraA);
        PASO(r[size_t(escribeA)].ok, escribeA);
        PASO(da(quedaB, "1"), quedaB);
        PASO(da(leeB, "0|0|1"), leeB);
#undef PASO
#undef EJECUTAR
    }

    // References between rows stay inside the company: an account of A cannot write a
    // row of A that names a row of B (a document's client, a ticket's invoice or
    // client, a closing's shift...), while names of its own rows, or of rows that do
    // not exist, are fine. An employee row whose id is an account is written only by
    // that account: A cannot attach another person's account to its company.
    void referenciasEntreEmpresas_data() {
        // Each case is one statement run as A's account. Names like :'cb' are variables defined in
        // the test function: the first letter stands for the kind of row and the second for the
        // company it belongs to, except :'ux' and :'ub', which are accounts.
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("esperado");  // "ok" or the SQLSTATE
        // `valor` is pasted in as an SQL expression, so it can be a variable, a quoted text or a
        // function call. The row belongs to A and has a random id, so cases do not collide.
        auto doc = [](const QString &columna, const QString &valor) {
            return QStringLiteral("INSERT INTO documentos (id, empresa_id, %1) VALUES "
                                  "(gen_random_uuid(), :'a', %2);")
                .arg(columna, valor);
        };
        auto ticket = [](const QString &columna, const QString &valor) {
            return QStringLiteral("INSERT INTO tickets (id, empresa_id, %1) VALUES "
                                  "(gen_random_uuid(), :'a', %2);")
                .arg(columna, valor);
        };
        // 23503 is foreign_key_violation. The case after it uses A's own client, so the pair
        // differs only in whose client is named.
        QTest::newRow("factura con cliente de B") << doc("cliente_id", ":'cb'") << "23503";
        QTest::newRow("factura con cliente propio") << doc("cliente_id", ":'ca'") << "ok";
        QTest::newRow("factura que viene de un documento de B")
            << doc("documento_origen_id", ":'db'") << "23503";
        // The random id matches no row and is accepted, where a plain foreign key would answer
        // 23503; the refusal is for rows found in another company.
        QTest::newRow("factura que viene de un documento borrado")
            << doc("documento_origen_id", "gen_random_uuid()") << "ok";
        QTest::newRow("ticket con factura de B") << ticket("factura_id", ":'db'") << "23503";
        QTest::newRow("ticket con cliente de B") << ticket("cliente_id", ":'cb'") << "23503";
        // Here cliente_id holds a plain word that is no row's id, and it must be accepted as it
        // is.
        QTest::newRow("ticket de contado") << ticket("cliente_id", "'contado'") << "ok";
        QTest::newRow("ticket en el turno de B") << ticket("caja_id", ":'sb'") << "23503";
        QTest::newRow("cierre del turno de B")
            << QStringLiteral("INSERT INTO cierres (empresa_id, caja_id) VALUES (:'a', :'sb');")
            << "23503";
        QTest::newRow("rectifica un ticket de B")
            << QStringLiteral("UPDATE tickets SET ticket_rectificado_id = :'tb' WHERE id = :'ta';")
            << "23503";
        QTest::newRow("movimiento de un producto de B")
            << QStringLiteral(
                   "INSERT INTO stock_movimientos (empresa_id, producto_id) VALUES (:'a', :'pb');")
            << "23503";
        QTest::newRow("fichaje de un empleado de B")
            << QStringLiteral(
                   "INSERT INTO fichajes (empresa_id, empleado_id) VALUES (:'a', :'ub');")
            << "23503";
        QTest::newRow("empleado con la cuenta de otra persona")
            << QStringLiteral("INSERT INTO empleados (id, empresa_id, nombre) VALUES (:'ux', :'a', "
                              "'Intrusa');")
            << "42501";
        // The same rule reached by an update: the employee :'ea' already belongs to A, and only
        // the new id is refused.
        QTest::newRow("empleado cambiado a la cuenta de otra persona")
            << QStringLiteral("UPDATE empleados SET id = :'ux' WHERE id = :'ea';") << "42501";
        QTest::newRow("empleado sin cuenta")
            << QStringLiteral("INSERT INTO empleados (id, empresa_id, nombre) VALUES "
                              "(gen_random_uuid(), :'a', 'Eva');")
            << "ok";
    }
    // Qt calls this once per data row on the same database, so the seed below has to be
    // repeatable: existing rows are skipped. The till is updated instead, because cadaTabla may
    // have left one for B, and the cases need its session to be exactly :'sb'.
    void referenciasEntreEmpresas() {
        QFETCH(QString, sql);
        QFETCH(QString, esperado);
        const Variables vars = {
            {QStringLiteral("a"), EA},
            {QStringLiteral("b"), EB},
            {QStringLiteral("ux"), UX},
            {QStringLiteral("ub"), UB},
            {QStringLiteral("ca"), QStringLiteral("ca000000-0000-4000-8000-0000000000a1")},
            {QStringLiteral("cb"), QStringLiteral("cb000000-0000-4000-8000-0000000000b1")},
            {QStringLiteral("db"), QStringLiteral("db000000-0000-4000-8000-0000000000b1")},
            {QStringLiteral("ta"), QStringLiteral("7a000000-0000-4000-8000-0000000000a1")},
            {QStringLiteral("tb"), QStringLiteral("7b000000-0000-4000-8000-0000000000b1")},
            {QStringLiteral("pb"), QStringLiteral("9b000000-0000-4000-8000-0000000000b1")},
            {QStringLiteral("sb"), QStringLiteral("5b000000-0000-4000-8000-0000000000b1")},
            {QStringLiteral("ea"), QStringLiteral("ea000000-0000-4000-8000-0000000000a1")},
        };
        // The rows named above (written once, as the owner).
        const auto semilla = servidor_.ejecutar(
            BD,
            QStringLiteral("INSERT INTO auth.users (id) VALUES (:'ux') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO clientes (id, empresa_id) VALUES (:'ca', :'a'), (:'cb', "
                           ":'b') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO documentos (id, empresa_id) VALUES (:'db', :'b') ON "
                           "CONFLICT DO NOTHING;\n"
                           "INSERT INTO tickets (id, empresa_id) VALUES (:'ta', :'a'), (:'tb', "
                           ":'b') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO productos (id, empresa_id) VALUES (:'pb', :'b') ON "
                           "CONFLICT DO NOTHING;\n"
                           "INSERT INTO empleados (id, empresa_id, nombre) VALUES (:'ea', :'a', "
                           "'Eli') ON CONFLICT DO NOTHING;\n"
                           "INSERT INTO cajas (empresa_id, abierta, caja_session_id) VALUES (:'b', "
                           "true, :'sb')"
                           " ON CONFLICT (empresa_id) DO UPDATE SET abierta = true, "
                           "caja_session_id = :'sb';\n"),
            Sesion::propietario(), vars);
        QVERIFY2(semilla.ok, qPrintable(semilla.describir()));
        // UA is an administrator of A, so a refusal here is not for want of a role within its own
        // company.
        const auto r = servidor_.ejecutar(BD, sql, Sesion::cuenta(UA), vars);
        // Reduces the result to one word: "ok", or the SQLSTATE the server gave.
        QCOMPARE(r.ok ? QStringLiteral("ok") : r.codigo, esperado);
    }
};

QTEST_GUILESS_MAIN(TestPgAislamiento)
#include "test_pg_aislamiento.moc"

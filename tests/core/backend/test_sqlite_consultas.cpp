// Reading tables through the embedded backend: filters, order, limit, embedded
// relations, types, and hostile identifiers and values.

#include "core/backend/sqlite/sqlite_consulta.h"
#include "sqlite_prueba.h"
#include "support/backend_memoria.h"

#include <QFile>
#include <QTest>

#include <sqlite3.h>

using qx::Json;
using qx::Query;
using namespace prueba;

// Runs queries through an embedded SQLite backend and compares the rows, or the error codes, with
// fixed expectations. Before a test function or data row runs, a fresh seeded database is opened,
// so expected results such as "T1,T4,T5" always refer to the same five tickets. Table-driven tests
// pair a `_data` slot, which fills the rows, with the slot of the same name that fetches them; the
// metatype declared here lets a filter operator travel in those rows. Reads mostly go through one
// helper that waits for the result, and failures surface as exceptions carrying PostgreSQL or
// PostgREST style codes.
Q_DECLARE_METATYPE(qx::FilterOp)

class TestSqliteConsultas : public QObject {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> b_;

    // Blocks until the asynchronous select has finished, so callers can compare the rows directly.
    // An error in the query comes out of this call as an exception, which is what the error tests
    // catch.
    Json leer(const Query &q) { return esperar(b_->select(q)); }

private Q_SLOTS:
    // Qt Test calls this before a test function, and again before each of its data rows. Rows
    // added or changed by one test, such as the company Gamma in `relaciones`, therefore never
    // reach the next one.
    void init() {
        b_ = abrir();
        sembrar(*b_);
    }
    void cleanup() { b_.reset(); }

    // The value column holds JSON source, so the quoting matters: `true` is a boolean while
    // `"true"` is a string. Expected results are the ticket numbers joined by commas, in the order
    // the backend returns them.
    void filtros_data() {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<qx::FilterOp>("op");
        QTest::addColumn<QString>("valor");  // JSON
        QTest::addColumn<QString>("esperado");
        using F = qx::FilterOp;
        QTest::newRow("eq texto") << "numero" << F::Eq << R"("T1")"
                                  << "T1";
        QTest::newRow("eq booleano") << "pagado" << F::Eq << "true"
                                     << "T1,T4,T5";
        // A string is converted to the column's type before comparing, so `"true"` finds the same
        // three tickets as the boolean `true`. The row with `"4"` against an integer column checks
        // the same rule.
        QTest::newRow("eq booleano en texto") << "pagado" << F::Eq << R"("true")"
                                              << "T1,T4,T5";
        // UUIDs must match whatever their letter case: the stored id P1 is searched in upper case
        // and still finds T1 and T2.
        QTest::newRow("eq uuid en mayúsculas")
            << "empleado_id" << F::Eq << ("\"" + QString::fromStdString(P1).toUpper() + "\"")
            << "T1,T2";
        QTest::newRow("eq fecha") << "dia" << F::Eq << R"("2025-01-02")"
                                  << "T2";
        QTest::newRow("eq entero en texto") << "unidades" << F::Eq << R"("4")"
                                            << "T4";
        QTest::newRow("neq booleano") << "pagado" << F::Neq << "true"
                                      << "T2,T3";
        // T4 is the ticket of "Zeta" and T3 has no client. Neither appears, because comparing null
        // with a value is unknown in SQL, not true, so `neq` drops null rows too.
        QTest::newRow("neq deja fuera los nulos") << "cliente" << F::Neq << R"("Zeta")"
                                                  << "T1,T2,T5";
        QTest::newRow("gt real") << "total" << F::Gt << "10.5"
                                 << "T2,T3";
        // T1 has a total of exactly 10.5, so it is the row that tells `gte` from `gt` above.
        QTest::newRow("gte real") << "total" << F::Gte << "10.5"
                                  << "T1,T2,T3";
        QTest::newRow("lt entero") << "unidades" << F::Lt << "2"
                                   << "T1";
        QTest::newRow("lte entero") << "unidades" << F::Lte << "2"
                                    << "T1,T2";
        QTest::newRow("gt instante UTC") << "fecha" << F::Gt << R"("2025-01-02T08:00:00Z")"
                                         << "T2,T4";
        // The offset has to be applied: 10:30+01:00 is 09:30 UTC. T2 appears here and also after
        // 08:00 UTC in the previous row, so its instant lies between the two. T3 appears in
        // neither, which means its date is null.
        QTest::newRow("lt instante con desfase")
            << "fecha" << F::Lt << R"("2025-01-02T10:30:00+01:00")"
            << "T1,T2,T5";
        // The bound is the last millisecond of 1 January in UTC, so T1 and T5 are in and T2, dated
        // the next day, is out. Fractions of a second must be accepted in a filter value.
        QTest::newRow("lte instante con milisegundos")
            << "fecha" << F::Lte << R"("2025-01-01T23:59:59.999Z")"
            << "T1,T5";
        QTest::newRow("in textos") << "numero" << F::In << R"(["T1","T3","X"])"
                                   << "T1,T3";
        // An empty list matches nothing and is not an error; it must not be treated as a missing
        // filter, which would return all five tickets.
        QTest::newRow("in vacío") << "numero" << F::In << "[]"
                                  << "";
        QTest::newRow("in enteros") << "unidades" << F::In << "[1,5]"
                                    << "T1,T5";
        // T3 has null units, yet a null inside the list does not select it. Only the 4 counts
        // here, giving T4; finding nulls takes the `Is` operator, as in the next row.
        QTest::newRow("in con nulo no casa nulos") << "unidades" << F::In << "[null,4]"
                                                   << "T4";
        QTest::newRow("is null") << "unidades" << F::Is << "null"
                                 << "T3";
        QTest::newRow("is null en texto") << "cliente" << F::Is << R"("null")"
                                          << "T3";
        QTest::newRow("is false") << "pagado" << F::Is << "false"
                                  << "T2,T3";
        QTest::newRow("is true") << "pagado" << F::Is << R"("true")"
                                 << "T1,T4,T5";
        QTest::newRow("ilike eñe") << "cliente" << F::Ilike << R"("ñu%")"
                                   << "T1";
        QTest::newRow("ilike acento") << "cliente" << F::Ilike << R"("%álv%")"
                                      << "T2";
        // Case folding must go beyond ASCII: `PÉREZ` has to match the client "Ñu Pérez", which
        // requires É and é to be treated as equal.
        QTest::newRow("ilike mayúscula acentuada") << "cliente" << F::Ilike << R"("%PÉREZ")"
                                                   << "T1";
        // Folding covers case but not accents. "ala" (T5) starts with A, while "ÁLVARO" (T2) does
        // not, so only T5 is expected.
        QTest::newRow("ilike A no es Á") << "cliente" << F::Ilike << R"("A%")"
                                         << "T5";
        QTest::newRow("ilike un carácter") << "cliente" << F::Ilike << R"("_eta")"
                                           << "T4";
        // Even a lone `%` leaves T3 out, because its client is null and a pattern never matches
        // null.
        QTest::newRow("ilike todo menos nulos") << "cliente" << F::Ilike << R"("%")"
                                                << "T1,T2,T4,T5";
    }
    void filtros() {
        QFETCH(QString, columna);
        QFETCH(qx::FilterOp, op);
        QFETCH(QString, valor);
        QFETCH(QString, esperado);
        // Only `numero` is selected, so most rows also prove that a filter works on a column the
        // answer does not contain.
        Query q("tickets", "numero");
        q.filter(columna.toStdString(), op, Json::parse(valor.toStdString()));
        QCOMPARE(campos(leer(q)), esperado);
    }

    // Filters are joined with AND. Unpaid tickets alone are T2 and T3, both of the same company;
    // T2's total is above 10.5 but under 25, so the last condition leaves T3.
    void filtrosSeCombinan() {
        auto filas =
            leer(Query("tickets").eq("empresa_id", E1).eq("pagado", false).gte("total", 25));
        QCOMPARE(campos(filas), QString("T3"));
    }

    // Bad input must be refused with the code a PostgreSQL and PostgREST client expects, instead
    // of quietly matching nothing. Codes starting with 22 concern the value, those starting with
    // 42 the column or its type, and the PGRST ones the shape of the request.
    void erroresDeFiltro_data() {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<qx::FilterOp>("op");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("codigo");
        using F = qx::FilterOp;
        QTest::newRow("entero ilegible") << "unidades" << F::Eq << R"("abc")"
                                         << "22P02";
        // A filter value of 1.5 is refused, not truncated to 1. Stored numbers follow another
        // rule: `numerosAjenos` reads a stored -7.9 as -7.
        QTest::newRow("entero con decimales") << "unidades" << F::Eq << "1.5"
                                              << "22P02";
        QTest::newRow("uuid ilegible") << "empleado_id" << F::Eq << R"("no-es-uuid")"
                                       << "22P02";
        QTest::newRow("booleano ilegible") << "pagado" << F::Eq << R"("quizá")"
                                           << "22P02";
        QTest::newRow("instante ilegible") << "fecha" << F::Gt << R"("ayer")"
                                           << "22007";
        QTest::newRow("columna desconocida") << "nada" << F::Eq << "1"
                                             << "42703";
        // `Is` with true or false is only meant for boolean columns, so an integer column gives a
        // type mismatch. With null it does work on `unidades`, as `filtros_data` shows.
        QTest::newRow("is true en no booleano") << "unidades" << F::Is << "true"
                                                << "42804";
        QTest::newRow("is con otro valor") << "cliente" << F::Is << R"("quizá")"
                                           << "PGRST100";
        QTest::newRow("in sin lista") << "numero" << F::In << R"("T1")"
                                      << "PGRST100";
        QTest::newRow("ilike en número") << "total" << F::Ilike << R"("1%")"
                                         << "42883";
        // A dotted name filters an embedded relation, which must also be in the selection. This
        // query asks for no relation, so the filter is refused; `relacionesInteriores` uses the
        // same kind of filter with the relation embedded.
        QTest::newRow("relación no pedida") << "empresas.nombre" << F::Eq << R"("Alfa")"
                                            << "PGRST108";
    }
    void erroresDeFiltro() {
        QFETCH(QString, columna);
        QFETCH(qx::FilterOp, op);
        QFETCH(QString, valor);
        QFETCH(QString, codigo);
        Query q("tickets");
        q.filter(columna.toStdString(), op, Json::parse(valor.toStdString()));
        QCOMPARE(QString::fromStdString(codigoDe([&] { leer(q); })), codigo);
    }

    // Calls the matcher directly, without a database, to cover escapes, backtracking and the end
    // of the text. Patterns are C++ literals here, so `\\` is a single backslash in the pattern
    // itself.
    void ilikePatrones_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("patron");
        QTest::addColumn<bool>("casa");
        QTest::newRow("eñe mayúscula") << "ÑANDÚ"
                                       << "ñandú" << true;
        QTest::newRow("sufijo acentuado") << "Ñandú"
                                          << "%DÚ" << true;
        QTest::newRow("porcentaje escapado") << "50% dto"
                                             << "50\\%%" << true;
        // The pattern is `50\%%`: a literal percent sign, then a wildcard. In "500 dto" the third
        // character is 0 where a percent sign is required, so it fails, while "50% dto" passes.
        QTest::newRow("porcentaje escapado no es comodín") << "500 dto"
                                                           << "50\\%%" << false;
        QTest::newRow("guion bajo escapado") << "a_b"
                                             << "a\\_b" << true;
        QTest::newRow("guion bajo escapado literal") << "axb"
                                                     << "a\\_b" << false;
        // After the first `iss`, the second wildcard has to skip "iss" again before it finds
        // `ipp`, and the last one takes the final "i".
        QTest::newRow("varios comodines") << "mississippi"
                                          << "%iss%ipp%" << true;
        // The pattern must consume the whole text: `%b` reaches the b of "abc", but the c is left
        // over and nothing in the pattern can take it.
        QTest::newRow("sin final") << "abc"
                                   << "%b" << false;
        QTest::newRow("vacío con %") << ""
                                     << "%" << true;
        QTest::newRow("vacío con _") << ""
                                     << "_" << false;
        // In UTF-8 "ñ" takes two bytes. A matcher that moved byte by byte would leave the second
        // one over and wrongly answer false.
        QTest::newRow("_ es un carácter, no un byte") << "ñ"
                                                      << "_" << true;
        QTest::newRow("retroceso") << "aXbXc"
                                   << "a%b%c" << true;
    }
    void ilikePatrones() {
        QFETCH(QString, valor);
        QFETCH(QString, patron);
        QFETCH(bool, casa);
        QCOMPARE(qx::sqlite::coincideIlike(valor.toStdString(), patron.toStdString()), casa);
    }

    void orden_data() {
        QTest::addColumn<bool>("ascendente");
        // The int stands for three states: -1 leaves the option unset so the default applies, 0
        // asks for nulls last and 1 for nulls first.
        QTest::addColumn<int>("nulosPrimero");  // -1 unset
        QTest::addColumn<QString>("esperado");
        // Code-point order: "Zeta" < "ala" < "ÁLVARO" < "Ñu Pérez".
        QTest::newRow("ascendente: nulos al final") << true << -1 << "T4,T5,T2,T1,T3";
        // Without an explicit choice nulls sort as if larger than any value, as in PostgreSQL:
        // last when ascending, first when descending. T3, with a null client, moves from the end
        // to the front. SQLite's own default is the opposite, so the backend has to set this
        // itself.
        QTest::newRow("descendente: nulos al principio") << false << -1 << "T3,T1,T2,T5,T4";
        QTest::newRow("ascendente con nulos primero") << true << 1 << "T3,T4,T5,T2,T1";
        QTest::newRow("descendente con nulos al final") << false << 0 << "T1,T2,T5,T4,T3";
    }
    void orden() {
        QFETCH(bool, ascendente);
        QFETCH(int, nulosPrimero);
        QFETCH(QString, esperado);
        std::optional<bool> nf;
        // Stays empty for -1, so the query runs with its default null placement, not with a forced
        // false.
        if (nulosPrimero >= 0) nf = nulosPrimero == 1;
        QCOMPARE(campos(leer(Query("tickets").orderBy("cliente", ascendente, nf))), esperado);
    }

    void ordenVariasColumnasYLimite() {
        // The first column decides and the second breaks ties. Paid tickets come first because
        // true sorts above false; among them T4 and T5 have totals under T1's 10.5. The unpaid T2
        // and T3 follow, again by ascending total.
        QCOMPARE(campos(leer(Query("tickets").orderBy("pagado", false).orderBy("total"))),
                 QString("T4,T5,T1,T2,T3"));
        QCOMPARE(campos(leer(Query("tickets").orderBy("total", false).limitTo(2))),
                 QString("T3,T2"));
        // A limit of zero means no rows. It must not be read as "no limit".
        QCOMPARE(campos(leer(Query("tickets").limitTo(0))), QString());
        QCOMPARE(codigoDe([&] { leer(Query("tickets").orderBy("nada")); }), std::string("42703"));
    }

    void columnasYAlias() {
        auto filas = leer(Query("tickets", "num:numero, total").eq("numero", "T1"));
        QCOMPARE(filas.size(), size_t(1));
        // Comparing the dumped text checks names, order and number format at once: the alias
        // replaces the column name, and columns come out as requested.
        QCOMPARE(filas[0].dump(), std::string(R"({"num":"T1","total":10.5})"));

        // "*" gives every column in the schema's order.
        auto todo = leer(Query("empleados").eq("id", P1));
        // These keys are not in alphabetical order, so the comparison also relies on `Json`
        // keeping keys in the order they were inserted.
        std::vector<std::string> claves;
        for (auto it = todo[0].begin(); it != todo[0].end(); ++it) claves.push_back(it.key());
        QCOMPARE(claves, (std::vector<std::string>{"id", "empresa_id", "nombre", "activo", "pin"}));
    }

    // A query naming its columns reads only those (and the ones that join its relations),
    // not every column of the table, and answers only the named ones.
    void soloSeLeenLasColumnasNombradas_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("columnas");
        QTest::addColumn<QString>("filtro");  // column=value, or empty
        QTest::addColumn<QString>("esperado");
        // Columns that must not appear in any traced column list. In the last row `pagado` is used
        // by the filter yet listed here: a WHERE clause may mention it, but it must not be
        // fetched.
        QTest::addColumn<QStringList>("noLeidas");
        QTest::newRow("dos columnas") << "tickets"
                                      << "numero, total"
                                      << "numero=T1"
                                      << R"([{"numero":"T1","total":10.5}])"
                                      << QStringList{"lineas", "cliente", "fecha", "empresa_id"};
        QTest::newRow("la misma columna con dos alias")
            << "tickets"
            << "n:numero, otro:numero"
            << "numero=T1"
            << R"([{"n":"T1","otro":"T1"}])" << QStringList{"total", "lineas"};
        QTest::newRow("relación hacia un registro")
            << "tickets"
            << "numero, empleados!empleado_id(nombre)"
            << "numero=T1"
            << R"([{"numero":"T1","empleados":{"nombre":"Ana"}}])"
            << QStringList{"lineas", "cliente", "pin", "activo"};
        QTest::newRow("relación interior hacia una lista")
            << "empresas"
            << "nombre, tickets!inner(numero)"
            << "tickets.pagado=false"
            << R"([{"nombre":"Alfa","tickets":[{"numero":"T2"},{"numero":"T3"}]}])"
            << QStringList{"nif", "total", "lineas", "pagado"};
    }
    void soloSeLeenLasColumnasNombradas() {
        QFETCH(QString, tabla);
        QFETCH(QString, columnas);
        QFETCH(QString, filtro);
        QFETCH(QString, esperado);
        QFETCH(QStringList, noLeidas);
        Query q(tabla.toStdString(), columnas.toStdString());
        if (!filtro.isEmpty()) {
            const QStringList partes = filtro.split('=');
            // The word "false" becomes a JSON boolean and other text stays a string, so
            // "tickets.pagado=false" filters an embedded boolean column and "numero=T1" compares
            // text.
            const Json valor = partes[1] == "false" ? Json(false) : Json(partes[1].toStdString());
            q.eq(partes[0].toStdString(), valor);
        }
        // The column lists of every SELECT the read runs.
        QStringList listas;
        // SQLite takes a plain C callback, so the lambda captures nothing and receives the list
        // through the context pointer. With this trace mask the third argument is the statement
        // about to run.
        auto traza = [](unsigned, void *ctx, void *stmt, void *) -> int {
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)));
            // Keeps only the text between "SELECT ", which is 7 characters long, and the first "
            // FROM ". Columns used in WHERE or ORDER BY are therefore not counted as read.
            // Statements that do not start with SELECT are skipped.
            if (sql.startsWith("SELECT "))
                static_cast<QStringList *>(ctx)->append(sql.mid(7, sql.indexOf(" FROM ") - 7));
            return 0;
        };
        sqlite3 *h = b_->baseDatos().handle();
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traza, &listas);
        const Json filas = leer(q);
        // Tracing stops before the checks, because a failing check leaves the function at once.
        // The connection belongs to `b_` and outlives `listas`, so a callback still registered
        // would write through a dangling pointer.
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        QCOMPARE(QString::fromStdString(filas.dump()), esperado);
        // Guards against an empty success: if no SELECT had been captured, the loop below would
        // find no forbidden column and pass without proving anything.
        QVERIFY(!listas.isEmpty());
        for (const QString &c : noLeidas)
            QVERIFY2(!listas.join(" | ").contains("\"" + c + "\""),
                     qPrintable(c + " leída en: " + listas.join(" | ")));
        // "*" still reads every column.
        listas.clear();
        sqlite3_trace_v2(h, SQLITE_TRACE_STMT, traza, &listas);
        leer(Query(tabla.toStdString()).limitTo(1));
        sqlite3_trace_v2(h, 0, nullptr, nullptr);
        // A control for the checks above: the same trace must show `lineas` or `nif`, columns
        // expected to be absent before. It confirms that names appear in double quotes, the form
        // the loop searches for.
        QVERIFY(listas.join(" ").contains(tabla == "tickets" ? "\"lineas\"" : "\"nif\""));
    }

    // Writes one row and reads it back to check the type of each value as well as its content. The
    // units go in as the text "42" and must return as an integer, and the instant 12:00+02:00 must
    // return as 10:00 UTC with milliseconds.
    void tiposVuelvenComoSeEscribieron() {
        Json fila = {{"empresa_id", E1},
                     {"numero", "0012"},
                     {"total", 2.0},
                     {"unidades", "42"},
                     {"pagado", true},
                     {"lineas", Json::array({{{"producto", "Café"}, {"cantidad", 2}}})},
                     {"fecha", "2025-06-01T12:00:00+02:00"},
                     {"dia", "2025-06-01"}};
        b_->insertar("tickets", fila, false);
        auto r = leer(Query("tickets").eq("numero", "0012")).at(0);
        QCOMPARE_JSON(r["numero"], Json("0012"));  // text stays text, zeros kept
        QVERIFY(r["total"].is_number_float());
        // A real with no fraction must stay a real: "2.0", not "2". SQLite can store such a value
        // as an integer, so the column's declared type has to decide the result.
        QCOMPARE(r["total"].dump(), std::string("2.0"));
        QVERIFY(r["unidades"].is_number_integer());
        QCOMPARE(r["unidades"].get<long long>(), 42LL);
        QCOMPARE_JSON(r["pagado"], Json(true));
        QCOMPARE_JSON(r["lineas"], fila["lineas"]);
        QCOMPARE_JSON(r["fecha"], Json("2025-06-01T10:00:00.000Z"));
        QCOMPARE_JSON(r["dia"], Json("2025-06-01"));
        // `cliente` was not in the inserted row; it must still be present in the answer, as an
        // explicit null.
        QCOMPARE_JSON(r["cliente"], Json(nullptr));
        // Defaults of the schema.
        QCOMPARE(leer(Query("tickets", "lineas, pagado").eq("numero", "T3"))[0].dump(),
                 std::string(R"({"lineas":[],"pagado":false})"));
    }

    void jsonbGuardaCualquierValor_data() {
        QTest::addColumn<QString>("valor");
        QTest::newRow("objeto") << R"({"b":1,"a":[true,null]})";
        QTest::newRow("lista") << R"([1,2.5,"x"])";
        QTest::newRow("texto") << R"("hola")";
        // The value is a JSON string whose content looks like a list. It must return as the string
        // "[1]", not as a list holding 1, so strings need to stay distinguishable from encoded
        // structures when stored.
        QTest::newRow("texto que parece JSON") << R"("[1]")";
        QTest::newRow("número") << "7";
    }
    void jsonbGuardaCualquierValor() {
        QFETCH(QString, valor);
        const Json v = Json::parse(valor.toStdString());
        // Changes the settings row of company E1 and reads the table without a filter. Index 0 is
        // enough because the seed holds settings for just one of its two companies, as
        // `relaciones` shows with a null for Beta.
        b_->actualizar(Query("config").eq("empresa_id", E1), {{"opciones", v}}, false);
        QCOMPARE_JSON(leer(Query("config", "opciones"))[0]["opciones"], v);
    }

    // The direction and uniqueness of the foreign key decide the shape of an embed: an object or
    // null towards one record, a list towards many. A parent with no match stays in the result,
    // since none of these relations uses `!inner`.
    void relaciones() {
        // Many-to-one: an object.
        auto e = leer(Query("empleados", "nombre, empresas(nombre)").eq("id", P3));
        QCOMPARE(e[0].dump(), std::string(R"({"nombre":"Carla","empresas":{"nombre":"Beta"}})"));

        // One-to-many: a list, in insertion order; empty list when none.
        b_->insertar("empresas", {{"nombre", "Gamma"}}, false);
        auto l = leer(Query("empresas", "nombre, empleados(nombre)").orderBy("nombre"));
        QCOMPARE(
            l.dump(),
            std::string(R"([{"nombre":"Alfa","empleados":[{"nombre":"Ana"},{"nombre":"Bruno"}]},)"
                        R"({"nombre":"Beta","empleados":[{"nombre":"Carla"}]},)"
                        R"({"nombre":"Gamma","empleados":[]}])"));

        // One-to-one (the foreign key is unique): an object or null.
        auto c =
            leer(Query("empresas", "nombre, ajustes:config(tema)").orderBy("nombre").limitTo(2));
        QCOMPARE(
            c.dump(),
            std::string(
                R"([{"nombre":"Alfa","ajustes":{"tema":"oscuro"}},{"nombre":"Beta","ajustes":null}])"));

        // A null foreign key embeds null.
        auto t = leer(Query("tickets", "numero, empleados!empleado_id(nombre)").eq("numero", "T3"));
        // Tickets point to employees through two columns, so the selection names `empleado_id` to
        // pick one. T3 has no employee there, and the key must be present with null.
        QCOMPARE_JSON(t[0]["empleados"], Json(nullptr));
    }

    void relacionesInteriores() {
        // Both levels are inner, so a missing settings row removes the company and, with it, the
        // employee. Beta has no settings, which is why Carla disappears and only Ana and Bruno
        // remain.
        const std::string sel = "nombre, empresas!inner(nombre, config!inner(tema))";
        auto filas = leer(Query("empleados", sel).orderBy("nombre"));
        QCOMPARE(
            filas.dump(),
            std::string(
                R"([{"nombre":"Ana","empresas":{"nombre":"Alfa","config":{"tema":"oscuro"}}},)"
                R"({"nombre":"Bruno","empresas":{"nombre":"Alfa","config":{"tema":"oscuro"}}}])"));
        // Without !inner outside, the company of Carla comes back as null (its inner
        // settings are missing), and Carla stays.
        auto todos = leer(
            Query("empleados", "nombre, empresas(nombre, config!inner(tema))").orderBy("nombre"));
        QCOMPARE(campos(todos, "nombre"), QString("Ana,Bruno,Carla"));
        QCOMPARE_JSON(todos[2]["empresas"], Json(nullptr));

        // !inner keeps the limit exact: the parents are filtered before it applies.
        auto uno = leer(Query("empleados", "nombre, empresas!inner(nombre, config!inner(tema))")
                            .orderBy("nombre", false)
                            .limitTo(1));
        // In descending order the names are Carla, Bruno, Ana. Applying the limit first would pick
        // Carla and then discard her, giving an empty result; filtering first gives Bruno.
        QCOMPARE(campos(uno, "nombre"), QString("Bruno"));

        // A filter on an embedded column narrows the embed, and with !inner the parents.
        auto beta = leer(
            Query("empleados", "nombre, empresas!inner(nombre)").eq("empresas.nombre", "Beta"));
        QCOMPARE(campos(beta, "nombre"), QString("Carla"));
        auto pendientes =
            leer(Query("empresas", "nombre, tickets!inner(numero)").eq("tickets.pagado", false));
        // The filter acts twice: Alfa's list holds only its unpaid tickets, T2 and T3, and Beta,
        // left with no matching ticket, is dropped because the relation is inner.
        QCOMPARE(pendientes.dump(),
                 std::string(R"([{"nombre":"Alfa","tickets":[{"numero":"T2"},{"numero":"T3"}]}])"));
    }

    void erroresDeSeleccion_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("columnas");
        QTest::addColumn<QString>("codigo");
        // An empty message means that only the code is compared. Where a text is given, it must
        // match exactly.
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("tabla desconocida") << "facturas"
                                           << "*"
                                           << "42P01"
                                           << "relation \"public.facturas\" does not exist";
        QTest::newRow("columna desconocida") << "tickets"
                                             << "numero, foo"
                                             << "42703"
                                             << "column tickets.foo does not exist";
        QTest::newRow("columna desconocida en relación") << "empleados"
                                                         << "empresas(foo)"
                                                         << "42703"
                                                         << "column empresas.foo does not exist";
        QTest::newRow("relación desconocida") << "tickets"
                                              << "*, series(*)"
                                              << "PGRST200"
                                              << "";
        QTest::newRow("tabla inexistente como relación") << "tickets"
                                                         << "*, facturas(*)"
                                                         << "PGRST200"
                                                         << "";
        // `empleado_id` and `cobrado_por` both lead from tickets to employees, so a bare
        // `empleados(*)` cannot be resolved and must fail instead of picking one.
        // `relacionDesambiguadaPorColumna` shows the accepted form.
        QTest::newRow("relación ambigua") << "tickets"
                                          << "*, empleados(*)"
                                          << "PGRST201"
                                          << "";
        QTest::newRow("paréntesis sin cerrar") << "tickets"
                                               << "*, empresas(*"
                                               << "PGRST100"
                                               << "";
        QTest::newRow("conversión") << "tickets"
                                    << "total::text"
                                    << "PGRST100"
                                    << "";
        // A descent of one call per parenthesis would run out of stack long before these.
        const int niveles = 100000;
        // The parentheses are balanced, 100000 opened and 100000 closed, so the refusal must come
        // from the depth itself and arrive as an ordinary error.
        QTest::newRow("relaciones anidadas sin fin")
            << "empleados"
            << QStringLiteral("empresas(").repeated(niveles) + "*" + QString(")").repeated(niveles)
            << "PGRST100"
            << "";
    }
    void erroresDeSeleccion() {
        QFETCH(QString, tabla);
        QFETCH(QString, columnas);
        QFETCH(QString, codigo);
        QFETCH(QString, mensaje);
        try {
            leer(Query(tabla.toStdString(), columnas.toStdString()));
            // Reached only when the read succeeds. Without it, a selection accepted by mistake
            // would pass the test with nothing checked.
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(QString::fromStdString(e.code()), codigo);
            if (!mensaje.isEmpty()) QCOMPARE(QString::fromStdString(e.message()), mensaje);
        }
    }

    // A file written by another program may hold a real in an integer or boolean column.
    // One that fits the column's type (integer: 32 bits) is read as the engine would
    // (truncated); one beyond it, or not finite, is a clean error naming the column.
    void numerosAjenos_data() {
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QString>("guardado");
        QTest::addColumn<QString>("leido");  // empty: error 22003
        QTest::newRow("entero real que cabe") << "unidades"
                                              << "1e9"
                                              << "1000000000";
        QTest::newRow("entero 1e10, fuera de integer") << "unidades"
                                                       << "1e10"
                                                       << "";
        // 2^31 is one more than the largest 32-bit integer, 2147483647. SQLite stores it without
        // complaint because its integers have 64 bits, so the range has to be checked when
        // reading.
        QTest::newRow("entero 2^31 guardado como entero") << "unidades"
                                                          << "2147483648"
                                                          << "";
        // Truncation goes towards zero: -7.9 gives -7, whereas rounding down would give -8.
        QTest::newRow("entero con decimales") << "unidades"
                                              << "-7.9"
                                              << "-7";
        QTest::newRow("entero 2^63") << "unidades"
                                     << "9223372036854775808.0"
                                     << "";
        QTest::newRow("entero 1e19") << "unidades"
                                     << "1e19"
                                     << "";
        QTest::newRow("entero -1e300") << "unidades"
                                       << "-1e300"
                                       << "";
        // The literal 9e999 exceeds the range of a double, so SQLite turns it into infinity. That
        // makes it a simple way to store a non-finite value through plain SQL.
        QTest::newRow("entero infinito") << "unidades"
                                         << "9e999"
                                         << "";
        QTest::newRow("booleano real") << "pagado"
                                       << "2.5"
                                       << "true";
        QTest::newRow("booleano cero real") << "pagado"
                                            << "0.0"
                                            << "false";
        // Being non-zero is not enough to read as true: 2.5 does, but 1e19 does not fit an integer
        // and must give the error.
        QTest::newRow("booleano 1e19") << "pagado"
                                       << "1e19"
                                       << "";
        QTest::newRow("booleano menos infinito") << "pagado"
                                                 << "-9e999"
                                                 << "";
    }
    void numerosAjenos() {
        QFETCH(QString, columna);
        QFETCH(QString, guardado);
        QFETCH(QString, leido);
        // The database has to be a file: an in-memory one would vanish when the backend is closed,
        // and the separate connection below could not open it.
        const std::string ruta = (qxtest::carpetaTemporal() + "/ajena.db").toStdString();
        b_ = abrir(ddl, ruta);
        sembrar(*b_);
        // Closes the backend before the foreign write, so the raw connection works alone on the
        // file. The backend is opened again afterwards without seeding, which keeps the altered
        // value.
        b_.reset();
        sqlite3 *h = nullptr;
        QCOMPARE(sqlite3_open(ruta.c_str(), &h), SQLITE_OK);
        // The number is pasted in as a literal so that SQLite parses it exactly as written,
        // including 9e999. Column and value come from the fixed rows above.
        const std::string sql = "UPDATE tickets SET " + columna.toStdString() + " = " +
                                guardado.toStdString() + " WHERE numero = 'T1'";
        QCOMPARE(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
        b_ = abrir(ddl, ruta);
        // The filter uses `numero` and not the altered column, so an error can only come from
        // reading the stored value, not from converting a filter.
        const Query q = Query("tickets", columna.toStdString()).eq("numero", "T1");
        if (!leido.isEmpty()) {
            QCOMPARE(QString::fromStdString(leer(q).at(0).at(columna.toStdString()).dump()), leido);
            return;
        }
        try {
            leer(q);
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.code(), std::string("22003"));
            QVERIFY2(QString::fromStdString(e.message()).contains("«" + columna + "»"), e.what());
        }
    }

    void relacionDesambiguadaPorColumna() {
        // T1 is given a cashier different from its seller. With the same employee in both columns,
        // an embed that followed the wrong foreign key would go unnoticed.
        b_->actualizar(Query("tickets").eq("numero", "T1"), {{"cobrado_por", P2}}, false);
        auto t = leer(Query("tickets", "numero, vendedor:empleados!empleado_id(nombre), "
                                       "cajero:empleados!cobrado_por(nombre)")
                          .eq("numero", "T1"));
        QCOMPARE(t[0].dump(),
                 std::string(
                     R"({"numero":"T1","vendedor":{"nombre":"Ana"},"cajero":{"nombre":"Bruno"}})"));
    }

    // `single` demands exactly one row: no match and the three paid tickets both give PGRST116.
    // `maybeSingle` accepts no match, returning an empty optional, but still rejects several rows,
    // here the two unpaid tickets.
    void singleYMaybeSingle() {
        QCOMPARE_JSON(esperar(b_->single(Query("tickets", "numero").eq("numero", "T2")))["numero"],
                      Json("T2"));
        QCOMPARE(codigoDe([&] { esperar(b_->single(Query("tickets").eq("numero", "X"))); }),
                 std::string("PGRST116"));
        QCOMPARE(codigoDe([&] { esperar(b_->single(Query("tickets").eq("pagado", true))); }),
                 std::string("PGRST116"));
        QVERIFY(!esperar(b_->maybeSingle(Query("tickets").eq("numero", "X"))).has_value());
        QVERIFY(esperar(b_->maybeSingle(Query("tickets").eq("numero", "T4"))).has_value());
        QCOMPARE(codigoDe([&] { esperar(b_->maybeSingle(Query("tickets").eq("pagado", false))); }),
                 std::string("PGRST116"));
    }

    // Identifiers are checked against the schema and values are bound: nothing a caller
    // passes is run as SQL.
    void inyeccion() {
        const long long antes = contar(*b_, "tickets");
        // Pasted into the SQL, this value would close the quote and make the condition true for
        // all rows. As a bound value it is just an odd client name that no ticket has, so the
        // result is empty.
        QCOMPARE(campos(leer(Query("tickets").eq("cliente", "x' OR '1'='1"))), QString());
        QCOMPARE(campos(leer(Query("tickets").ilike("cliente", "%' OR 1=1 --"))), QString());
        QCOMPARE(campos(leer(Query("tickets").in("numero", Json::array({"T1') OR ('1'='1"})))),
                 QString());
        // The code tells where a name is stopped. In filters and ordering it is looked up whole
        // among the columns and not found, 42703; a table name fails likewise with 42P01. In a
        // selection, quotes and semicolons already break the grammar, PGRST100.
        QCOMPARE(codigoDe([&] { leer(Query("tickets").eq("numero\" OR 1=1 --", "x")); }),
                 std::string("42703"));
        QCOMPARE(codigoDe([&] { leer(Query("tickets", "numero; DROP TABLE tickets")); }),
                 std::string("PGRST100"));
        QCOMPARE(codigoDe([&] { leer(Query("tickets", "\"numero\"")); }), std::string("PGRST100"));
        QCOMPARE(codigoDe([&] { leer(Query("tickets").orderBy("numero; DROP TABLE tickets")); }),
                 std::string("42703"));
        QCOMPARE(codigoDe([&] { leer(Query("tickets; DROP TABLE empresas")); }),
                 std::string("42P01"));
        QCOMPARE(
            codigoDe([&] { leer(Query("tickets", "*, empresas!inner; DROP TABLE empresas(*)")); }),
            std::string("PGRST100"));
        QCOMPARE(contar(*b_, "tickets"), antes);
        // One of the attempts above names `empresas` in a DROP as the table of the query and
        // another inside a relation, so its two seeded rows are counted as well.
        QCOMPARE(contar(*b_, "empresas"), 2LL);
    }

    // The real schema of the program, and the query the sign-in makes.
    void esquemaReal() {
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        // A separate backend with its own options, not the seeded `b_`, so the rows inserted below
        // are the only ones this test depends on. Companies go in first because settings and
        // employees refer to them.
        auto b = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        b->insertar(
            "empresas",
            Json::array({{{"id", E1}, {"nombre", "Alfa"}}, {{"id", E2}, {"nombre", "Beta"}}}),
            false);
        b->insertar("config", {{"empresa_id", E1}}, false);
        b->insertar("empleados",
                    Json::array({{{"id", P1}, {"empresa_id", E1}, {"nombre", "Ana"}},
                                 {{"id", P3}, {"empresa_id", E2}, {"nombre", "Carla"}}}),
                    false);
        auto filas =
            esperar(b->select(Query("empleados", "*, empresas!inner(*, config!inner(*))")));
        // Two employees were inserted, but only company E1 has settings. The inner relations
        // remove Carla, which leaves Ana as the single row.
        QCOMPARE(filas.size(), size_t(1));
        QCOMPARE_JSON(filas[0]["nombre"], Json("Ana"));
        QCOMPARE_JSON(filas[0]["empresas"]["nombre"], Json("Alfa"));
        QVERIFY(filas[0]["empresas"]["config"].is_object());
        QCOMPARE_JSON(filas[0]["empresas"]["config"]["empresa_id"], Json(E1));
        // No value for `activo` was inserted, so the true comes from the schema's default. The
        // settings row likewise supplies only its company.
        QCOMPARE_JSON(filas[0]["activo"], Json(true));
    }
};

// Builds a `main` with a `QCoreApplication`, so the tests run without a display. The class lives
// in a .cpp file, so the generated .moc has to be included after it for the slots to be found.
QTEST_GUILESS_MAIN(TestSqliteConsultas)
#include "test_sqlite_consultas.moc"

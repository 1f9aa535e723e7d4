// Writing tables through the embedded backend: insert, upsert, update and delete, with
// their answers, their constraint errors, and all-or-nothing batches.

#include "sqlite_prueba.h"

#include <QRegularExpression>

#include <QTest>
#include <cmath>

using qx::Json;
using qx::Query;
using qx::Returning;
using namespace prueba;

// Drives a qx::SqliteBackend through its writing calls and checks what each one answers, what it
// leaves stored and which error code it gives. A test sends a write through esperar, which waits
// for the answer and throws qx::BackendError on failure, then reads the tables back with leer,
// ticket or contar. Expected failures go through codigoDe, which turns the thrown error into its
// code. The tests share only b_, rebuilt with the same sample rows before each run, so they do not
// depend on their order. Expected totals such as 5, 6 or 9 tickets count from the five sample
// tickets.
class TestSqliteEscrituras : public QObject {
    Q_OBJECT

    std::unique_ptr<qx::SqliteBackend> b_;

    Json leer(const Query &q) { return esperar(b_->select(q)); }
    // Picks the first match, so numero has to be unambiguous in the test data: the table makes it
    // unique only together with empresa_id. With no match, at(0) throws instead of giving back a
    // null row.
    Json ticket(const std::string &numero) {
        return leer(Query("tickets").eq("numero", numero)).at(0);
    }

private Q_SLOTS:
    // Qt Test calls this before every test function and again before every row of a data-driven
    // one, so writes made for one row are never seen by the next.
    void init() {
        b_ = abrir();
        sembrar(*b_);
    }
    void cleanup() { b_.reset(); }

    // Gives only two columns, so everything else in the answer has to come from a default or be
    // null.
    void insertDevuelveFilasCompletasConDefectos() {
        Json r = esperar(b_->insert("tickets", {{"empresa_id", E1}, {"numero", "N1"}},
                                    Returning::Representation));
        QCOMPARE(r.size(), size_t(1));
        const Json &f = r[0];
        // The id was not given, so it comes from the default: lowercase, with version digit 4 and
        // a variant digit of 8, 9, a or b, which is the form of a random UUID.
        QVERIFY(QRegularExpression(
                    "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                    .match(QString::fromStdString(f["id"].get<std::string>()))
                    .hasMatch());
        QCOMPARE_JSON(f["total"], 0.0);
        // The type is checked apart from the value: a decimal column has to answer a float even
        // when the number is whole.
        QVERIFY(f["total"].is_number_float());
        QCOMPARE_JSON(f["pagado"], false);
        QCOMPARE_JSON(f["lineas"], Json::array());
        // A nullable column without a default still appears in the answer, as an explicit null.
        QCOMPARE_JSON(f["cliente"], nullptr);
        // Every column is in the answer, in the schema's order.
        QCOMPARE(f.size(), size_t(12));
        QCOMPARE(f.begin().key(), std::string("id"));

        // Minimal: nothing comes back, the row is written.
        QCOMPARE_JSON(esperar(b_->insert("tickets", {{"empresa_id", E1}, {"numero", "N2"}})),
                      Json::array());
        QCOMPARE(leer(Query("tickets").eq("numero", "N2")).size(), size_t(1));
    }

    // The third row takes the first one's statement again, with its own values.
    void insertVariasFilasConClavesDistintas() {
        Json r = esperar(
            b_->insert("tickets",
                       Json::array({{{"empresa_id", E1}, {"numero", "N1"}, {"total", 3}},
                                    {{"empresa_id", E1}, {"numero", "N2"}, {"cliente", "Eva"}},
                                    {{"empresa_id", E1}, {"numero", "N3"}, {"total", 5}}}),
                       Returning::Representation));
        // The answer keeps the order of the batch although its rows do not share one set of
        // columns; campos joins the numero of each row with commas.
        QCOMPARE(campos(r), QString("N1,N2,N3"));
        // Row 0 gave total but no cliente, and row 1 the reverse. Each has to be completed on its
        // own, with no value carried over from its neighbour.
        QCOMPARE_JSON(r[0]["cliente"], nullptr);
        QCOMPARE_JSON(r[1]["total"], 0.0);  // the default, not null
        QCOMPARE_JSON(r[1]["cliente"], "Eva");
        QCOMPARE_JSON(r[2]["total"], 5.0);
        QCOMPARE_JSON(r[2]["cliente"], nullptr);
    }

    // A JSON column keeps what it is given as it was given: texts that JSON escapes,
    // characters of several bytes, numbers at the ends of their ranges, empty lists and
    // objects, nested ones.
    void columnaJsonIdaYVuelta_data() {
        QTest::addColumn<QString>("valor");
        QTest::newRow("comillas, barras y controles")
            << QStringLiteral("[{\"nombre\": \"Muro \\\"A\\\" \\\\ 1\\n\\t\\u0001 fin\", "
                              "\"k\\\"ey\": \"/\"}]");
        QTest::newRow("varios bytes") << QStringLiteral("[\"Añadir € 漢字 😀\", {\"ñ\": \"ü\"}]");
        // Covers both ends of signed 64-bit integers, the largest unsigned one, and the smallest
        // and largest positive doubles. Passing the large integers through a double on the way
        // would change their digits.
        QTest::newRow("números extremos")
            << QStringLiteral("[0, -1, 9223372036854775807, -9223372036854775808, "
                              "18446744073709551615, 0.1, -1e300, 5e-324, "
                              "1.7976931348623157e308, 12.4, 2.5]");
        QTest::newRow("vacíos y anidados")
            << QStringLiteral("[[], {}, [[[]]], {\"a\": {\"b\": {\"c\": [true, false, null]}}}]");
    }
    void columnaJsonIdaYVuelta() {
        QFETCH(QString, valor);
        const Json lineas = Json::parse(valor.toStdString());
        esperar(b_->insert("tickets", {{"empresa_id", E1}, {"numero", "J1"}, {"lineas", lineas}}));
        // Compares the serialised texts, so a change in how a number is written, such as 1
        // becoming 1.0, or in the order of an object's keys fails the test as well.
        QCOMPARE(QString::fromStdString(ticket("J1")["lineas"].dump()),
                 QString::fromStdString(lineas.dump()));
    }

    // Each row gives a table, the JSON text to insert and the code expected. The rest of each
    // input is kept valid where it can be, so that the code can be traced to one cause.
    void erroresDeEscritura_data() {
        QTest::addColumn<QString>("tabla");
        QTest::addColumn<QString>("filas");
        QTest::addColumn<QString>("codigo");
        const QString e1 = QString::fromStdString(E1);
        QTest::newRow("único") << "tickets" << (R"({"empresa_id":")" + e1 + R"(","numero":"T1"})")
                               << "23505";
        // The first row would be accepted alone; the second repeats its empresa_id and numero. The
        // count taken afterwards must still be 5, which shows that the first row was undone too.
        QTest::newRow("único en lote (segunda fila)")
            << "tickets"
            << (R"([{"empresa_id":")" + e1 + R"(","numero":"N1"},{"empresa_id":")" + e1 +
                R"(","numero":"N1"}])")
            << "23505";
        // The UUID is well formed, so it passes the conversion that would give 22P02 and fails
        // only because no such company exists.
        QTest::newRow("clave ajena")
            << "empleados"
            << R"({"empresa_id":"99999999-9999-4999-8999-999999999999","nombre":"X"})"
            << "23503";
        QTest::newRow("no nulo omitido")
            << "empleados" << (R"({"empresa_id":")" + e1 + R"("})") << "23502";
        QTest::newRow("no nulo explícito")
            << "empleados" << (R"({"empresa_id":")" + e1 + R"(","nombre":null})") << "23502";
        QTest::newRow("entero ilegible")
            << "tickets" << (R"({"empresa_id":")" + e1 + R"(","unidades":"tres"})") << "22P02";
        QTest::newRow("booleano ilegible")
            << "tickets" << (R"({"empresa_id":")" + e1 + R"(","pagado":"sí"})") << "22P02";
        QTest::newRow("uuid ilegible") << "tickets"
                                       << R"({"empresa_id":"e1"})"
                                       << "22P02";
        // Unreadable instants have their own code, 22007, where the other unreadable types above
        // give 22P02.
        QTest::newRow("instante ilegible")
            << "tickets" << (R"({"empresa_id":")" + e1 + R"(","fecha":"mañana"})") << "22007";
        QTest::newRow("columna desconocida")
            << "tickets" << (R"({"empresa_id":")" + e1 + R"(","nada":1})") << "42703";
        QTest::newRow("tabla desconocida") << "facturas"
                                           << R"({"a":1})"
                                           << "42P01";
        // The text 7 parses as JSON but is neither a row nor a list of rows, so the request itself
        // is refused with a PGRST code instead of an SQL one.
        QTest::newRow("ni objeto ni lista") << "tickets"
                                            << "7"
                                            << "PGRST102";
    }
    void erroresDeEscritura() {
        QFETCH(QString, tabla);
        QFETCH(QString, filas);
        QFETCH(QString, codigo);
        // Both tables are counted whatever tabla says, since one case names a table that does not
        // exist and could not be counted.
        const long long tickets = contar(*b_, "tickets"), empleados = contar(*b_, "empleados");
        QCOMPARE(QString::fromStdString(codigoDe([&] {
                     esperar(b_->insert(tabla.toStdString(), Json::parse(filas.toStdString())));
                 })),
                 codigo);
        // A failed batch writes nothing.
        QCOMPARE(contar(*b_, "tickets"), tickets);
        QCOMPARE(contar(*b_, "empleados"), empleados);
    }

    // Values PostgreSQL refuses are refused with its codes, whichever way they come: a
    // text that is not UTF-8 (22021, also inside a JSON value or a filter) and an integer
    // beyond the column's type (22003). The limits themselves are written and read back.
    void valoresFueraDeLoQueAdmitePostgres_data() {
        QTest::addColumn<QString>("operacion");  // insert, update or filtro
        QTest::addColumn<Json>("valores");
        QTest::addColumn<QString>("codigo");  // empty: accepted and read back alike
        auto numero = [](Json v) { return Json{{"unidades", std::move(v)}}; };
        auto texto = [](std::string v) { return Json{{"cliente", std::move(v)}}; };
        // The literal is split because a hex escape takes in every hex digit that follows, and the
        // letter a is one. The byte f1 opens a four-byte UTF-8 sequence, which the a after it
        // breaks.
        QTest::newRow("byte suelto") << "insert"
                                     << texto("Pe\xf1"
                                              "a")
                                     << "22021";
        // The byte c3 announces a two-byte character and the text ends there.
        QTest::newRow("secuencia cortada") << "insert" << texto("Pe\xc3") << "22021";
        // c0 af spells the slash, 2f, in two bytes where one is enough; UTF-8 forbids such
        // overlong forms.
        QTest::newRow("forma larga de /") << "insert" << texto("\xc0\xaf") << "22021";
        // ed a0 80 would decode to U+D800, a surrogate, which is not a character and has no valid
        // UTF-8 form.
        QTest::newRow("sustituto") << "insert" << texto("\xed\xa0\x80") << "22021";
        // A row's values come as JSON: PostgreSQL converts "\u0000" to no text (22P05).
        QTest::newRow("nul") << "insert" << texto(std::string("a\0b", 3)) << "22P05";
        // The bad byte sits in a string nested inside the JSON value, so checking only top-level
        // texts would let it through.
        QTest::newRow("dentro de jsonb")
            << "insert" << Json{{"lineas", Json::array({{{"nombre", "\xff"}}})}} << "22021";
        QTest::newRow("al actualizar") << "update" << texto("\xfe") << "22021";
        QTest::newRow("en un filtro") << "filtro" << texto("\xff") << "22021";
        // One past the largest 32-bit integer, 2147483647. SQLite integers hold 64 bits and would
        // store it, so the limit has to come from the declared column type.
        QTest::newRow("integer + 1") << "insert" << numero(2147483648LL) << "22003";
        QTest::newRow("integer - 1") << "insert" << numero(-2147483649LL) << "22003";
        // 2^64 - 1 does not fit a signed 64-bit integer either; read as signed it would become -1,
        // which is inside the column's range.
        QTest::newRow("sin signo enorme") << "insert" << numero(18446744073709551615ULL) << "22003";
        // A double with a whole value: it can be read as an integer, so what refuses it is its
        // range and not its type.
        QTest::newRow("real entero enorme") << "insert" << numero(3e9) << "22003";
        QTest::newRow("texto de 20 cifras")
            << "insert" << numero("99999999999999999999") << "22003";
        // 2^32 has its low 32 bits all zero, so cutting it to the column's size would quietly
        // store 0.
        QTest::newRow("al actualizar fuera") << "update" << numero(4294967296LL) << "22003";
        QTest::newRow("máximo de integer") << "insert" << numero(2147483647) << "";
        QTest::newRow("mínimo de integer") << "update" << numero(-2147483648LL) << "";
        QTest::newRow("UTF-8 de cuatro bytes")
            << "insert" << texto("caf\xc3\xa9 \xf0\x9f\x98\x80") << "";
        // A decimal column keeps finite numbers only (SQLite would keep NaN as null), and
        // reads a text as a plain decimal only.
        auto importe = [](Json v) { return Json{{"total", std::move(v)}}; };
        QTest::newRow("NaN") << "insert" << importe(std::nan("")) << "22P02";
        QTest::newRow("infinito") << "insert" << importe(HUGE_VAL) << "22P02";
        QTest::newRow("menos infinito al actualizar") << "update" << importe(-HUGE_VAL) << "22P02";
        // The C library's strtod reads both 0x10 and inf, so a conversion that relied on it alone
        // would accept this row and the next.
        QTest::newRow("texto hexadecimal") << "insert" << importe("0x10") << "22P02";
        QTest::newRow("texto inf") << "insert" << importe("inf") << "22P02";
        // Far beyond any integer type but still a finite double, so the decimal column takes it
        // and has to give it back unchanged.
        QTest::newRow("real grande") << "insert" << importe(1e300) << "";
        QTest::newRow("real negativo") << "update" << importe(-12.5) << "";
    }
    // Runs one value through the chosen operation. A case with a code must fail with that code and
    // leave the whole table as it was; a case without one must succeed and read back the same
    // value.
    void valoresFueraDeLoQueAdmitePostgres() {
        QFETCH(QString, operacion);
        QFETCH(Json, valores);
        QFETCH(QString, codigo);
        const Json antes = leer(Query("tickets").orderBy("numero"));
        // The insert needs a valid company and a free number, so that the value under test is the
        // only thing that can be refused. The update sends valores alone and takes T1 as its
        // target.
        Json fila = valores;
        fila["empresa_id"] = E1;
        fila["numero"] = "N1";
        // Each case holds exactly one column, so the first key names both the column to filter by
        // and the one to read back.
        const std::string columna = valores.begin().key();
        const std::string obtenido = codigoDe([&] {
            if (operacion == "insert")
                esperar(b_->insert("tickets", fila));
            else if (operacion == "update")
                esperar(b_->update(Query("tickets").eq("numero", "T1"), valores));
            else
                esperar(b_->select(Query("tickets").eq(columna, valores.begin().value())));
        });
        if (!codigo.isEmpty()) {
            QCOMPARE(QString::fromStdString(obtenido), codigo);
            QCOMPARE_JSON(leer(Query("tickets").orderBy("numero")), antes);
            return;
        }
        // codigoDe answers this fixed text when nothing was thrown, so an unexpected error shows
        // its code in the failure message.
        QCOMPARE(QString::fromStdString(obtenido), QStringLiteral("(sin error)"));
        const Json escrita = ticket(operacion == "insert" ? "N1" : "T1");
        QCOMPARE_JSON(escrita.at(columna), valores.begin().value());
    }

    // The options are the conflict columns, whether to ignore duplicates, and what to return. With
    // no conflict columns the primary key decides: the first row carries T1's id and is skipped,
    // total 99 included, while the second has no id and is inserted, making 5 + 1 = 6.
    void upsertIgnorandoDuplicados() {
        const Json t1 = ticket("T1");
        Json r =
            esperar(b_->upsert("tickets",
                               Json::array({{{"id", t1["id"]}, {"empresa_id", E1}, {"total", 99}},
                                            {{"empresa_id", E1}, {"numero", "N1"}}}),
                               {{}, true, Returning::Representation}));
        // Only the row actually inserted comes back; the existing one is untouched.
        QCOMPARE(campos(r), QString("N1"));
        QCOMPARE_JSON(ticket("T1"), t1);
        QCOMPARE(contar(*b_, "tickets"), 6LL);
    }

    // A bulk write of new rows: the rows whose key is stored are left alone, the others
    // are written with the values given (texts and JSON intact), and the answer is the
    // stored key of each row written, in the order given. Rows of one batch may give
    // different columns; a key the rows do not give comes from the default.
    void insertNewEscribeSoloLasNuevas_data() {
        QTest::addColumn<bool>("conClave");
        QTest::newRow("las filas traen su clave") << true;
        QTest::newRow("la clave sale del defecto") << false;
    }
    void insertNewEscribeSoloLasNuevas() {
        QFETCH(bool, conClave);
        const Json t1 = ticket("T1");
        Json filas = Json::array();
        std::vector<std::string> claves;
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            Json f = Json::object();
            if (conClave) {
                claves.push_back(qx::nuevoUuid());
                // Given in capitals: the key answered is the one stored.
                f["id"] = QString::fromStdString(claves.back()).toUpper().toStdString();
            }
            f["empresa_id"] = E1;
            f["numero"] = "Lote " + n;
            f["lineas"] = Json::array({{{"nombre", "Café con leche " + n}, {"precio", 1.5}}});
            // Row 2 leaves cliente out, so the batch mixes two sets of columns and that row has to
            // read back null.
            if (i != 2) f["cliente"] = "Cliente con un nombre largo número " + n;
            filas.push_back(std::move(f));
            // Puts a row with T1's key in the middle of the batch. Its id is not added to claves,
            // so answer i still matches claves[i] only if the skipped row leaves no gap in the
            // answer.
            if (conClave && i == 1)
                filas.push_back({{"id", t1["id"]}, {"empresa_id", E1}, {"numero", "Otro"}});
        }
        const Json r = esperar(b_->insertNew("tickets", filas));

        QCOMPARE(r.size(), size_t(4));
        for (size_t i = 0; i < 4; ++i) {
            // Each answered row holds the key and nothing else, so the stored values have to be
            // read back by that id.
            QCOMPARE(r[i].size(), size_t(1));
            const std::string id = r[i].at("id").get<std::string>();
            if (conClave) QCOMPARE(id, claves[i]);
            const Json f = leer(Query("tickets").eq("id", id)).at(0);
            const std::string n = std::to_string(i);
            QCOMPARE(f["numero"].get<std::string>(), "Lote " + n);
            QCOMPARE_JSON(f["lineas"],
                          Json::array({{{"nombre", "Café con leche " + n}, {"precio", 1.5}}}));
            QCOMPARE_JSON(f["cliente"],
                          i == 2 ? Json() : Json("Cliente con un nombre largo número " + n));
            QCOMPARE_JSON(f["total"], 0.0);
        }
        QCOMPARE_JSON(ticket("T1"), t1);
        // Five sample tickets plus four new ones. When keys are given the batch has five rows, and
        // the one carrying T1's key must add nothing.
        QCOMPARE(contar(*b_, "tickets"), 9LL);
        // Only rows that bring their key can be recognised as already stored; without one, each
        // resent row would get a fresh id.
        if (conClave) {
            // The same rows again write nothing.
            QCOMPARE_JSON(esperar(b_->insertNew("tickets", filas)), Json::array());
            QCOMPARE(contar(*b_, "tickets"), 9LL);
        }
    }

    // With ignoring turned off, a conflict updates the stored row, touching only the columns
    // given. The ticket count stays at 5 through both conflicts, which tells an update from an
    // insert.
    void upsertMezclaLasColumnasDadas() {
        const Json t1 = ticket("T1");
        Json r =
            esperar(b_->upsert("tickets", {{"id", t1["id"]}, {"empresa_id", E1}, {"total", 99}},
                               {{}, false, Returning::Representation}));
        QCOMPARE(r.size(), size_t(1));
        QCOMPARE_JSON(r[0]["total"], 99.0);
        QCOMPARE_JSON(r[0]["cliente"], t1["cliente"]);  // not given: kept
        QCOMPARE_JSON(r[0]["numero"], "T1");
        QCOMPARE(contar(*b_, "tickets"), 5LL);

        // By a unique set other than the key.
        esperar(b_->upsert("tickets", {{"empresa_id", E2}, {"numero", "T4"}, {"cliente", "Zoe"}},
                           {{"empresa_id", "numero"}, false, Returning::Minimal}));
        QCOMPARE_JSON(ticket("T4")["cliente"], "Zoe");
        QCOMPARE_JSON(ticket("T4")["total"], 5.0);
        QCOMPARE(contar(*b_, "tickets"), 5LL);

        // A new key inserts.
        esperar(b_->upsert("config", {{"empresa_id", E2}, {"tema", "azul"}},
                           {{"empresa_id"}, false, Returning::Minimal}));
        QCOMPARE(contar(*b_, "config"), 2LL);
    }

    // Conflict columns have to match a whole unique set, here empresa_id with numero. An unknown
    // column is reported as such, 42703, and not as a missing unique set, 42P10.
    void upsertConConflictoNoUnico() {
        QCOMPARE(codigoDe([&] {
                     esperar(b_->upsert("tickets", {{"cliente", "x"}},
                                        {{"cliente"}, false, Returning::Minimal}));
                 }),
                 std::string("42P10"));
        QCOMPARE(codigoDe([&] {
                     esperar(b_->upsert("tickets", {{"cliente", "x"}},
                                        {{"numero"}, false, Returning::Minimal}));
                 }),
                 std::string("42P10"));  // part of a unique set is not unique
        QCOMPARE(codigoDe([&] {
                     esperar(b_->upsert("tickets", {{"cliente", "x"}},
                                        {{"nada"}, false, Returning::Minimal}));
                 }),
                 std::string("42703"));
        // A conflict on another unique set is still an error.
        QCOMPARE(codigoDe([&] {
                     // The conflict target is the key, and no id is given, so the key cannot
                     // collide. The clash with T1 on empresa_id and numero falls outside the
                     // target and is raised instead of merged.
                     esperar(b_->upsert("tickets", {{"empresa_id", E1}, {"numero", "T1"}},
                                        {{}, false, Returning::Minimal}));
                 }),
                 std::string("23505"));
    }

    void updateDevuelveLasFilasCambiadas() {
        // The update changes pagado, which is also part of the filter. Once written, T2 and T3 no
        // longer match it, so running the same filter again could not produce this answer.
        Json r =
            esperar(b_->update(Query("tickets").eq("empresa_id", E1).eq("pagado", false),
                               {{"pagado", true}, {"unidades", 9}}, Returning::Representation));
        QCOMPARE(campos(r), QString("T2,T3"));
        for (const auto &f : r) {
            QCOMPARE_JSON(f["pagado"], true);
            QCOMPARE_JSON(f["unidades"], 9);
        }
        QCOMPARE_JSON(ticket("T1")["unidades"], 1);  // not matched: untouched
        QCOMPARE_JSON(ticket("T4")["unidades"], 4);
        // Matching no row is a success with an empty list, not an error.
        QCOMPARE_JSON(esperar(b_->update(Query("tickets").eq("numero", "X"), {{"pagado", true}},
                                         Returning::Representation)),
                      Json::array());
    }

    void updateFallidoNoCambiaNada() {
        const Json antes = leer(Query("tickets"));
        QCOMPARE(
            codigoDe([&] {
                esperar(b_->update(Query("tickets").eq("empresa_id", E1), {{"unidades", "x"}}));
            }),
            std::string("22P02"));
        QCOMPARE(codigoDe([&] {
                     esperar(b_->update(Query("tickets").eq("empresa_id", E1), {{"nada", 1}}));
                 }),
                 std::string("42703"));
        // Every T-number of company 1 made equal: the second row breaks the unique set.
        QCOMPARE(codigoDe([&] {
                     esperar(b_->update(Query("tickets").eq("empresa_id", E1), {{"numero", "X"}}));
                 }),
                 std::string("23505"));
        // One comparison covers the three failures above, since a change left by any of them would
        // still show here.
        QCOMPARE_JSON(leer(Query("tickets")), antes);
    }

    void removeDevuelveLasFilasBorradas() {
        // The deleted rows come back complete, so their values, such as T1's total of 10.5, have
        // to be taken before they are gone.
        Json r = esperar(b_->remove(Query("tickets").in("numero", Json::array({"T1", "T4"})),
                                    Returning::Representation));
        QCOMPARE(campos(r), QString("T1,T4"));
        QCOMPARE_JSON(r[0]["total"], 10.5);
        QCOMPARE(campos(leer(Query("tickets"))), QString("T2,T3,T5"));

        // Foreign keys act: cascade from the company, SET NULL from the employee.
        esperar(b_->remove(Query("empleados").eq("id", P1)));
        QCOMPARE_JSON(ticket("T2")["empleado_id"], nullptr);
        // T4 is already deleted, so the cascade takes T5 and leaves T2 and T3. Of the three sample
        // employees, one was removed above and another goes with the company, leaving one.
        esperar(b_->remove(Query("empresas").eq("id", E2)));
        QCOMPARE(campos(leer(Query("tickets"))), QString("T2,T3"));
        QCOMPARE(contar(*b_, "empleados"), 1LL);
    }

    void removeReferenciadoFalla() {
        // Makes T1 point at P2 through cobrado_por. Unlike empleado_id, which is set to null when
        // its employee goes, this reference blocks the deletion.
        b_->actualizar(Query("tickets").eq("numero", "T1"), {{"cobrado_por", P2}}, false);
        QCOMPARE(codigoDe([&] { esperar(b_->remove(Query("empleados").eq("id", P2))); }),
                 std::string("23503"));
        QCOMPARE(contar(*b_, "empleados"), 3LL);
    }

    // Uses try and catch because codigoDe gives only the code and the message is checked too.
    // QFAIL records the failure and returns from the function, so the catch below it cannot hide a
    // missing error.
    void sinFiltroSeRechaza() {
        try {
            esperar(b_->update(Query("tickets"), {{"pagado", true}}));
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.code(), std::string("21000"));
            QCOMPARE(e.message(), std::string("UPDATE requires a WHERE clause"));
        }
        try {
            esperar(b_->remove(Query("tickets")));
            QFAIL("se esperaba un error");
        } catch (const qx::BackendError &e) {
            QCOMPARE(e.code(), std::string("21000"));
            QCOMPARE(e.message(), std::string("DELETE requires a WHERE clause"));
        }
        QCOMPARE(contar(*b_, "tickets"), 5LL);
        // The sample data has three paid tickets; had the refused update been applied, all five
        // would be paid.
        QCOMPARE(leer(Query("tickets").eq("pagado", true)).size(), size_t(3));
    }

    // Values are stored as given; names never reach SQL unchecked.
    void inyeccion() {
        // Would close a quoted literal and start a new statement if it were pasted into SQL.
        // ticket(malo) then sends the same text as a filter value, so both directions are covered.
        const std::string malo = "'); DROP TABLE tickets; --";
        esperar(b_->insert("tickets",
                           {{"empresa_id", E1}, {"numero", malo}, {"cliente", "\"x\" OR 1=1"}}));
        QCOMPARE_JSON(ticket(malo)["cliente"], "\"x\" OR 1=1");
        QCOMPARE(codigoDe([&] {
                     esperar(b_->insert("tickets",
                                        {{"empresa_id", E1},
                                         {"numero\") VALUES (1); DROP TABLE tickets; --", 1}}));
                 }),
                 std::string("42703"));
        QCOMPARE(
            codigoDe([&] {
                esperar(b_->update(Query("tickets").eq("numero", "T1"), {{"total\" = 0 --", 1}}));
            }),
            std::string("42703"));
        QCOMPARE(codigoDe([&] { esperar(b_->remove(Query("tickets").eq("1=1 OR numero", "T1"))); }),
                 std::string("42703"));
        // If the quotes were taken as SQL, the condition would be true for every row. As a plain
        // value it equals no numero, so the deletion succeeds and removes nothing: 5 sample
        // tickets plus the one inserted above make 6.
        esperar(b_->remove(Query("tickets").eq("numero", "T1' OR '1'='1")));
        QCOMPARE(contar(*b_, "tickets"), 6LL);
    }

    // A data file made with an older schema gets the columns added since.
    void archivoAntiguoSeCompleta() {
        // The data has to outlive the connection that made it, which an in-memory database would
        // not allow.
        const std::string ruta = (qxtest::carpetaTemporal() + "/datos.db").toStdString();
        {
            // The inner block destroys this connection before the backend opens the same file.
            qx::sqlite::BaseDatos db(ruta);
            db.ejecutar("CREATE TABLE empresas (id TEXT NOT NULL, nombre TEXT, PRIMARY KEY (id))");
            db.ejecutar("INSERT INTO empresas (id, nombre) VALUES ('" + E1 + "', 'Antigua')");
        }
        const std::string ddl = R"SQL(
            CREATE TABLE empresas (
              id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
              nombre text,
              tipo text NOT NULL DEFAULT 'tienda',
              activa boolean DEFAULT true,
              creado timestamptz DEFAULT now(),
              codigo text UNIQUE
            );)SQL";
        auto b = abrir(ddl, ruta);
        auto filas = esperar(b->select(Query("empresas")));
        QCOMPARE(filas.size(), size_t(1));
        // Constant defaults fill the existing row: tipo and activa get theirs. SQLite does not
        // accept a computed default when adding a column, so creado stays null for rows written
        // before it existed.
        QCOMPARE(
            filas[0].dump(),
            std::string(
                R"({"id":")" + E1 +
                R"(","nombre":"Antigua","tipo":"tienda","activa":true,"creado":null,"codigo":null})"));
        // New rows get every default, and the unique set on the added column holds.
        auto nueva = esperar(b->insert("empresas", {{"nombre", "Nueva"}, {"codigo", "A"}},
                                       Returning::Representation));
        // The now() default applies to new rows even though the column was added to an existing
        // table.
        QVERIFY(nueva[0]["creado"].is_string());
        QCOMPARE(codigoDe([&] {
                     esperar(b->insert("empresas", {{"nombre", "Otra"}, {"codigo", "A"}}));
                 }),
                 std::string("23505"));
        // Releases the first backend before another opens the file. The two rows found afterwards
        // are Antigua and Nueva, since Otra was refused.
        b.reset();
        // Opening it again changes nothing.
        auto otra = abrir(ddl, ruta);
        QCOMPARE(esperar(otra->select(Query("empresas"))).size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestSqliteEscrituras)
#include "test_sqlite_escrituras.moc"

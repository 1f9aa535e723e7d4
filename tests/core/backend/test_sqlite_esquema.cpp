// The schema reader of the embedded backend (the PostgreSQL DDL subset) and the value
// conversions it drives.

#include "core/backend/sqlite/esquema.h"
#include "core/backend/sqlite/sqlite_db.h"
#include "sqlite_prueba.h"

#include <QFile>
#include <QTest>

using qx::Json;
using qx::sqlite::Esquema;
using qx::sqlite::TipoColumna;
using namespace prueba;

// Checks how PostgreSQL DDL text turns into tables, keys and SQLite definitions, and how instants
// are rewritten as UTC text. Tests of the reader pass a short script to Esquema::desdeDdl and
// inspect the result or the error it throws. One test opens a backend to see a composite key
// enforced, and the last one runs the project's schema file through an in-memory SQLite database.
// The slots share no state, so their order does not matter. TipoColumna is declared as a meta type
// because the data tables carry it through QFETCH.
Q_DECLARE_METATYPE(qx::sqlite::TipoColumna)

class TestSqliteEsquema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnas_data() {
        QTest::addColumn<QString>("definicion");
        QTest::addColumn<TipoColumna>("tipo");
        // Compared as a prefix only, so a case may give just the start of a long default
        // expression; sqliteAlter is compared whole.
        QTest::addColumn<QString>("sqlite");       // CREATE TABLE column definition
        QTest::addColumn<QString>("sqliteAlter");  // ALTER TABLE ADD COLUMN definition
        QTest::newRow("texto") << "c text" << TipoColumna::Texto << R"("c" TEXT)"
                               << R"("c" TEXT)";
        // ALTER TABLE in SQLite refuses a computed default, and refuses NOT NULL without a
        // non-null default. The added form therefore drops both and keeps only the type.
        QTest::newRow("uuid por defecto")
            << "c uuid NOT NULL DEFAULT gen_random_uuid()" << TipoColumna::Uuid
            << "\"c\" TEXT NOT NULL DEFAULT (lower(hex(randomblob(4)))"
            << R"("c" TEXT)";
        // A constant default is allowed when adding a column, so NOT NULL can stay and both forms
        // are the same.
        QTest::newRow("entero") << "c integer NOT NULL DEFAULT 0" << TipoColumna::Entero
                                << R"("c" INTEGER NOT NULL DEFAULT 0)"
                                << R"("c" INTEGER NOT NULL DEFAULT 0)";
        QTest::newRow("bigint negativo")
            << "c bigint DEFAULT -1" << TipoColumna::Entero << R"("c" INTEGER DEFAULT -1)"
            << R"("c" INTEGER DEFAULT -1)";
        QTest::newRow("double precision")
            << "c double precision DEFAULT 0.21" << TipoColumna::Real << R"("c" REAL DEFAULT 0.21)"
            << R"("c" REAL DEFAULT 0.21)";
        QTest::newRow("numeric") << "c numeric" << TipoColumna::Real << R"("c" REAL)"
                                 << R"("c" REAL)";
        QTest::newRow("booleano") << "c boolean DEFAULT true" << TipoColumna::Booleano
                                  << R"("c" INTEGER DEFAULT 1)"
                                  << R"("c" INTEGER DEFAULT 1)";
        // The ::jsonb cast is PostgreSQL syntax that SQLite cannot read, so only the literal
        // before it survives.
        QTest::newRow("jsonb") << "c jsonb DEFAULT '[]'::jsonb" << TipoColumna::Json
                               << R"("c" TEXT DEFAULT '[]')"
                               << R"("c" TEXT DEFAULT '[]')";
        // The doubled quote stands for a single one in the value l'ona and has to be doubled again
        // when the default is written out.
        QTest::newRow("texto con comilla")
            << "c text DEFAULT 'l''ona'" << TipoColumna::Texto << R"("c" TEXT DEFAULT 'l''ona')"
            << R"("c" TEXT DEFAULT 'l''ona')";
        // The format's %f gives seconds with three decimals, so this default has the same shape as
        // normalizarInstante's results. With one fixed UTC shape, comparing the texts also orders
        // them in time.
        QTest::newRow("instante ahora")
            << "c timestamptz NOT NULL DEFAULT now()" << TipoColumna::Instante
            << R"("c" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')))"
            << R"("c" TEXT)";
        QTest::newRow("timestamp with time zone")
            << "c timestamp with time zone" << TipoColumna::Instante << R"("c" TEXT)"
            << R"("c" TEXT)";
        // The same now() gives only the day here, because the column's type decides the format.
        QTest::newRow("fecha hoy") << "c date DEFAULT now()" << TipoColumna::Fecha
                                   << R"("c" TEXT DEFAULT (strftime('%Y-%m-%d','now')))"
                                   << R"("c" TEXT)";
    }
    void columnas() {
        QFETCH(QString, definicion);
        QFETCH(TipoColumna, tipo);
        QFETCH(QString, sqlite);
        QFETCH(QString, sqliteAlter);
        const Esquema e = Esquema::desdeDdl("CREATE TABLE t (" + definicion.toStdString() + ");");
        const auto &c = e.tablas().at(0).columnas.at(0);
        QCOMPARE(c.tipo, tipo);
        QVERIFY2(QString::fromStdString(Esquema::definicionSqlite(c)).startsWith(sqlite),
                 Esquema::definicionSqlite(c).c_str());
        QCOMPARE(QString::fromStdString(Esquema::definicionSqlite(c, true)), sqliteAlter);
    }

    // One script mixes inline and table-level constraints with separate index statements. The
    // semicolon inside the SQL comment has to be skipped, not taken as the end of a statement.
    void clavesYRestricciones() {
        const Esquema e = Esquema::desdeDdl(R"SQL(
            CREATE TABLE a (id uuid PRIMARY KEY, codigo text UNIQUE);
            -- a comment; with a semicolon
            CREATE TABLE b (
              a_id uuid REFERENCES a ON DELETE CASCADE,
              otra uuid REFERENCES a (id) ON DELETE SET NULL,
              x text, y integer,
              CONSTRAINT b_pk PRIMARY KEY (a_id, x),
              UNIQUE (y, x),
              FOREIGN KEY (otra) REFERENCES a (id)
            );
            CREATE UNIQUE INDEX b_y ON b (y);
            CREATE INDEX b_x ON b (x);)SQL");
        const auto *b = e.tabla("b");
        QVERIFY(b);
        QCOMPARE(b->clavePrimaria, (std::vector<std::string>{"a_id", "x"}));
        // The key is declared as a_id, x and asked for the other way round: esUnica compares sets,
        // so order does not count.
        QVERIFY(b->esUnica({"x", "a_id"}));
        QVERIFY(b->esUnica({"x", "y"}));
        QVERIFY(b->esUnica({"y"}));
        // x belongs to two unique sets and has an ordinary index, yet none of these makes it
        // unique by itself.
        QVERIFY(!b->esUnica({"x"}));
        QVERIFY(e.tabla("a")->esUnica({"codigo"}));
        QCOMPARE(b->clavesAjenas.size(), size_t(3));
        // The first reference names no column, so it resolves to the primary key of a, which is
        // id. Inline references come before the table-level one, so positions 0 and 1 are a_id and
        // otra.
        QCOMPARE(b->clavesAjenas[0].columnasRef, std::vector<std::string>{"id"});
        QCOMPARE(b->clavesAjenas[0].alBorrar, std::string("CASCADE"));
        QCOMPARE(b->clavesAjenas[1].alBorrar, std::string("SET NULL"));
        // Of the two index statements only the plain one, b_x, is listed here; the unique one on y
        // is seen through esUnica.
        QCOMPARE(e.indices().size(), size_t(1));
        // Primary key columns are never null, also when the key is declared apart.
        QVERIFY(b->columna("a_id")->noNulo);
        QVERIFY(b->columna("x")->noNulo);
        QVERIFY(!b->columna("y")->noNulo);
    }

    // SQLite by itself accepts nulls in the columns of a composite primary key unless they are NOT
    // NULL, so leaving x out fails with 23502 only if that rule is added. The repeated full key
    // then gives 23505.
    void clavePrimariaCompuestaRechazaNulos() {
        auto b = abrir("CREATE TABLE a (x text, y text, PRIMARY KEY (x, y));");
        QCOMPARE(codigoDe([&] { b->insertar("a", {{"y", "1"}}, false); }), std::string("23502"));
        b->insertar("a", {{"x", "1"}, {"y", "1"}}, false);
        QCOMPARE(codigoDe([&] {
                     b->insertar("a", {{"x", "1"}, {"y", "1"}}, false);
                 }),
                 std::string("23505"));
    }

    void ddlNoAdmitido_data() {
        QTest::addColumn<QString>("ddl");
        QTest::addColumn<QString>("mensaje");  // part of the error
        // The unsupported statement is on the second line of the script, and the error has to say
        // so.
        QTest::newRow("sentencia") << "CREATE TABLE a (x text);\nDROP TABLE a;"
                                   << "línea 2";
        QTest::newRow("tipo") << "CREATE TABLE a (x varchar);"
                              << "varchar";
        QTest::newRow("defecto") << "CREATE TABLE a (x text DEFAULT lower('A'));"
                                 << "por defecto";
        QTest::newRow("tabla referida desconocida") << "CREATE TABLE a (x uuid REFERENCES b (id));"
                                                    << "desconocida b";
        QTest::newRow("columna referida desconocida")
            << "CREATE TABLE b (id uuid);\nCREATE TABLE a (x uuid REFERENCES b (nada));"
            << "b.nada";
        QTest::newRow("clave primaria desconocida") << "CREATE TABLE a (x text, PRIMARY KEY (y));"
                                                    << "a.y";
        QTest::newRow("unique desconocida") << "CREATE TABLE a (x text, UNIQUE (x, y));"
                                            << "a.y";
        QTest::newRow("clave ajena desconocida") << "CREATE TABLE b (id uuid);\nCREATE TABLE a (x "
                                                    "text, FOREIGN KEY (y) REFERENCES b (id));"
                                                 << "a.y";
        QTest::newRow("índice desconocido")
            << "CREATE TABLE a (x text);\nCREATE INDEX a_y ON a (y);"
            << "a.y";
        QTest::newRow("índice único de otra tabla")
            << "CREATE TABLE a (x text);\nCREATE UNIQUE INDEX b_x ON b (x);"
            << "b";
        QTest::newRow("texto sin cerrar") << "CREATE TABLE a (x text DEFAULT 'abc);"
                                          << "sin cerrar";
    }
    void ddlNoAdmitido() {
        QFETCH(QString, ddl);
        QFETCH(QString, mensaje);
        try {
            Esquema::desdeDdl(ddl.toStdString());
            QFAIL("se esperaba un error");
        } catch (const std::runtime_error &e) {
            // The messages contain accented letters, so they are decoded as UTF-8 before the
            // search.
            QVERIFY2(QString::fromUtf8(e.what()).contains(mensaje), e.what());
        }
    }

    void instantes_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");  // empty: unreadable
        QTest::newRow("UTC") << "2025-03-01T10:00:00Z"
                             << "2025-03-01T10:00:00.000Z";
        QTest::newRow("sin zona es UTC") << "2025-03-01T10:00:00"
                                         << "2025-03-01T10:00:00.000Z";
        // The offset has hours only and a space replaces the T. Being one hour ahead of UTC, 10:00
        // becomes 09:00.
        QTest::newRow("desfase corto de PostgreSQL") << "2025-03-01 10:00:00+01"
                                                     << "2025-03-01T09:00:00.000Z";
        // A negative offset is added to reach UTC: 23:30 plus 1:30 is 01:00 on the next day, so
        // the date has to move too.
        QTest::newRow("desfase con minutos") << "2025-03-01T23:30:00-01:30"
                                             << "2025-03-02T01:00:00.000Z";
        // The result holds exactly three decimals: .123456 is shortened to .123, and the .5 of the
        // next case is padded to .500.
        QTest::newRow("microsegundos") << "2025-03-01T10:00:00.123456+00:00"
                                       << "2025-03-01T10:00:00.123Z";
        QTest::newRow("décimas") << "2025-03-01T10:00:00.5Z"
                                 << "2025-03-01T10:00:00.500Z";
        QTest::newRow("solo fecha") << "2025-03-01"
                                    << "2025-03-01T00:00:00.000Z";
        QTest::newRow("mes imposible") << "2025-13-01"
                                       << "";
        QTest::newRow("basura") << "ayer"
                                << "";
        QTest::newRow("vacío") << ""
                               << "";
    }
    void instantes() {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        auto r = qx::sqlite::normalizarInstante(texto.toStdString());
        // An unreadable text gives no value, which becomes a null QString; Qt treats that as equal
        // to the empty string in the table.
        QCOMPARE(r ? QString::fromStdString(*r) : QString(), esperado);
    }

    void esquemaReal() {
        // The schema file may be absent, and then the test is reported as skipped instead of
        // failed.
        if (!QFile::exists(qxtest::archivoEsquema())) QSKIP("backend/schema.sql todavía no existe");
        const Esquema e = Esquema::desdeArchivo(qxtest::archivoEsquema().toStdString());
        QVERIFY(e.tablas().size() >= 20);
        for (const char *t : {"empresas", "config", "empleados", "tickets", "series", "contadores"})
            QVERIFY2(e.tabla(t), t);
        QVERIFY(e.tabla("contadores")->esUnica({"tipo", "empresa_id"}));
        qx::sqlite::BaseDatos db(":memory:");
        // SQLite itself judges the generated statements here: a definition it cannot parse makes
        // the run fail, which comparing texts would not reveal.
        for (const auto &s : e.sentenciasSqlite()) db.ejecutar(s);
        // Run twice: creating is idempotent.
        for (const auto &s : e.sentenciasSqlite()) db.ejecutar(s);
    }
};

QTEST_GUILESS_MAIN(TestSqliteEsquema)
#include "test_sqlite_esquema.moc"

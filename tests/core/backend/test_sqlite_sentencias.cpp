// The embedded backend's cache of prepared statements: a kept statement gives the same
// rows as a new one, takes new values, survives another connection's schema change,
// never holds a read open, and the cache keeps no more than its bound.

#include "core/backend/sqlite/sqlite_db.h"
#include "sqlite_prueba.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using qx::Json;
using qx::sqlite::BaseDatos;
using qx::sqlite::Sentencia;
using namespace prueba;

namespace {

const char *const porCodigo = "SELECT id, nombre FROM productos WHERE codigo = ? ORDER BY id";

// The (id, nombre) rows of `sql` with `codigo` bound.
std::vector<std::pair<long long, std::string>>
leerSqliteSentencias(BaseDatos &db, const std::string &codigo, sqlite3_stmt **handle = nullptr) {
    Sentencia s = db.preparar(porCodigo);
    if (handle) *handle = s.handle();
    s.enlazar(1, codigo);
    std::vector<std::pair<long long, std::string>> filas;
    while (s.paso()) filas.emplace_back(s.entero(0), s.texto(1));
    return filas;
}

long long contarSqliteSentencias(BaseDatos &db) {
    Sentencia s = db.preparar("SELECT count(*) FROM productos");
    s.paso();
    return s.entero(0);
}

}  // namespace

class TestSqliteSentencias : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::string ruta_;
    int n_ = 0;

    std::unique_ptr<BaseDatos> abrir() { return std::make_unique<BaseDatos>(ruta_); }

private Q_SLOTS:
    void init() {
        ruta_ = (dir_.path() + "/s" + QString::number(++n_) + ".db").toStdString();
        BaseDatos db(ruta_);
        db.ejecutar("CREATE TABLE productos (id INTEGER PRIMARY KEY, codigo TEXT, nombre TEXT);"
                    "INSERT INTO productos VALUES (1, 'A', 'uno'), (2, 'B', 'dos'), "
                    "(3, 'A', 'tres');");
    }

    // The kept statement is the same object, and answers as a new one would, for the
    // values bound each time (nothing left over from the previous call).
    void reutilizada_data() {
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QStringList>("esperados");  // "id:nombre,..." per call
        QTest::newRow("mismo valor dos veces")
            << QStringList{"A", "A"} << QStringList{"1:uno,3:tres", "1:uno,3:tres"};
        QTest::newRow("valores distintos")
            << QStringList{"A", "B", "A"} << QStringList{"1:uno,3:tres", "2:dos", "1:uno,3:tres"};
        QTest::newRow("sin filas y luego con filas")
            << QStringList{"Z", "B"} << QStringList{"", "2:dos"};
    }
    void reutilizada() {
        QFETCH(QStringList, codigos);
        QFETCH(QStringList, esperados);
        auto db = abrir();
        sqlite3_stmt *primera = nullptr;
        for (int i = 0; i < codigos.size(); ++i) {
            sqlite3_stmt *esta = nullptr;
            QStringList filas;
            for (const auto &[id, nombre] :
                 leerSqliteSentencias(*db, codigos[i].toStdString(), &esta))
                filas << QString::number(id) + ":" + QString::fromStdString(nombre);
            QCOMPARE(filas.join(","), esperados[i]);
            if (i == 0) primera = esta;
            QCOMPARE(esta, primera);
        }
        QCOMPARE(db->sentenciasGuardadas(), size_t(1));
    }

    // Bindings are cleared when a statement goes back: a parameter left unbound on reuse
    // is NULL, not the previous call's value.
    void enlacesLimpios() {
        auto db = abrir();
        leerSqliteSentencias(*db, "A");
        Sentencia s = db->preparar(porCodigo);
        QVERIFY(!s.paso());
    }

    // Another connection on the same file changes the schema: the kept statement is
    // prepared again by SQLite and gives the same rows (also after rows written later).
    void esquemaCambiadoPorOtraConexion_data() {
        QTest::addColumn<QString>("ddl");
        QTest::newRow("columna añadida") << "ALTER TABLE productos ADD COLUMN precio REAL";
        QTest::newRow("índice creado") << "CREATE INDEX productos_codigo ON productos (codigo)";
        QTest::newRow("índice creado y borrado")
            << "CREATE INDEX i1 ON productos (codigo); DROP INDEX i1";
        QTest::newRow("tabla rehecha con las mismas columnas")
            << "CREATE TABLE p2 (id INTEGER PRIMARY KEY, codigo TEXT, nombre TEXT);"
               "INSERT INTO p2 SELECT * FROM productos; DROP TABLE productos;"
               "ALTER TABLE p2 RENAME TO productos";
    }
    void esquemaCambiadoPorOtraConexion() {
        QFETCH(QString, ddl);
        auto db = abrir();
        sqlite3_stmt *antes = nullptr;
        QCOMPARE(leerSqliteSentencias(*db, "A", &antes).size(), size_t(2));
        {
            BaseDatos otra(ruta_);
            otra.ejecutar(ddl.toStdString());
            otra.ejecutar("INSERT INTO productos (id, codigo, nombre) VALUES (4, 'A', 'cuatro')");
        }
        sqlite3_stmt *despues = nullptr;
        const auto filas = leerSqliteSentencias(*db, "A", &despues);
        QCOMPARE(despues, antes);
        QCOMPARE(filas.size(), size_t(3));
        QCOMPARE(filas.back().second, std::string("cuatro"));
    }

    // This connection's own schema change empties the cache.
    void esquemaCambiadoPorLaMisma() {
        auto db = abrir();
        leerSqliteSentencias(*db, "A");
        contarSqliteSentencias(*db);
        QCOMPARE(db->sentenciasGuardadas(), size_t(2));
        db->ejecutar("CREATE INDEX i2 ON productos (nombre)");
        QCOMPARE(db->sentenciasGuardadas(), size_t(0));
        QCOMPARE(leerSqliteSentencias(*db, "B").size(), size_t(1));
        db->ejecutar("BEGIN; COMMIT");
        QCOMPARE(db->sentenciasGuardadas(), size_t(1));
    }

    // A statement given back after one step of several holds no read open: the next read
    // sees another connection's commit.
    void sinLecturaAbierta() {
        auto db = abrir();
        {
            Sentencia s = db->preparar("SELECT id FROM productos ORDER BY id");
            QVERIFY(s.paso());
        }
        BaseDatos otra(ruta_);
        otra.ejecutar("INSERT INTO productos (id, codigo, nombre) VALUES (9, 'C', 'nueve')");
        QCOMPARE(contarSqliteSentencias(*db), 4LL);
        otra.ejecutar("DELETE FROM productos WHERE id = 9");
        QCOMPARE(contarSqliteSentencias(*db), 3LL);
    }

    // The same text in use twice at once: two statements, one kept afterwards.
    void mismaSentenciaDosVecesALaVez() {
        auto db = abrir();
        Sentencia a = db->preparar(porCodigo);
        a.enlazar(1, std::string("A"));
        QVERIFY(a.paso());
        {
            Sentencia b = db->preparar(porCodigo);
            QVERIFY(b.handle() != a.handle());
            b.enlazar(1, std::string("B"));
            QVERIFY(b.paso());
            QCOMPARE(b.texto(1), std::string("dos"));
        }
        QVERIFY(a.paso());
        QCOMPARE(a.texto(1), std::string("tres"));
        QCOMPARE(db->sentenciasGuardadas(), size_t(1));
    }

    // A statement whose step failed is not kept.
    void fallidaNoSeGuarda() {
        auto db = abrir();
        db->ejecutar("CREATE UNIQUE INDEX u ON productos (nombre)");
        const std::string sql = "INSERT INTO productos (codigo, nombre) VALUES (?, ?)";
        bool fallo = false;
        try {
            db->ejecutar(sql, {std::string("X"), std::string("uno")});
        } catch (const qx::BackendError &e) {
            fallo = true;
            QCOMPARE(QString::fromStdString(e.code()), QStringLiteral("23505"));
        }
        QVERIFY(fallo);
        QCOMPARE(db->sentenciasGuardadas(), size_t(0));
        QCOMPARE(db->ejecutar(sql, {std::string("X"), std::string("cinco")}), 1LL);
        QCOMPARE(db->sentenciasGuardadas(), size_t(1));
    }

    // The bound: the least recently used statements go first.
    void limite_data() {
        QTest::addColumn<int>("limite");
        QTest::addColumn<int>("distintas");
        QTest::newRow("por debajo") << 4 << 3;
        QTest::newRow("justo") << 3 << 3;
        QTest::newRow("por encima") << 3 << 7;
        QTest::newRow("sin caché") << 0 << 2;
    }
    void limite() {
        QFETCH(int, limite);
        QFETCH(int, distintas);
        auto db = abrir();
        QCOMPARE(db->limiteSentencias(), BaseDatos::limitePorDefecto);
        db->fijarLimiteSentencias(size_t(limite));
        std::vector<sqlite3_stmt *> handles;
        auto sqlDe = [](int i) { return "SELECT " + std::to_string(i) + " FROM productos"; };
        for (int i = 0; i < distintas; ++i) {
            Sentencia s = db->preparar(sqlDe(i));
            QVERIFY(s.paso());
            QCOMPARE(s.entero(0), (long long)i);
            handles.push_back(s.handle());
        }
        QCOMPARE(db->sentenciasGuardadas(), size_t(std::min(limite, distintas)));
        if (limite == 0) return;
        // The most recent is kept; the oldest went when the bound was passed.
        QCOMPARE(db->preparar(sqlDe(distintas - 1)).handle(), handles.back());
        if (distintas > limite) {
            const size_t antes = db->sentenciasGuardadas();
            Sentencia vieja = db->preparar(sqlDe(0));
            QCOMPARE(db->sentenciasGuardadas(), antes);  // it was not there to take
        }
        QVERIFY(db->sentenciasGuardadas() <= size_t(limite));
        db->fijarLimiteSentencias(1);
        QCOMPARE(db->sentenciasGuardadas(), size_t(1));
    }

    // Through the backend: the lookup the counter does, before and after another
    // connection adds a column and an index.
    void consultaDelBackendTrasCambioDeEsquema() {
        QTemporaryDir dir;
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = (dir.path() + "/b.db").toStdString();
        o.esquemaDdl = ddl;
        o.carpetaDatos = (dir.path() + "/datos").toStdString();
        o.restaurarSesion = false;
        qx::SqliteBackend b(std::move(o));
        const std::string e = "11111111-1111-4111-8111-111111111111";
        b.insertar("empresas", Json{{"id", e}, {"nombre", "Bar"}}, false);
        for (int i = 0; i < 3; ++i)
            b.insertar("empleados",
                       Json{{"empresa_id", e}, {"nombre", "E" + std::to_string(i)}, {"pin", "1"}},
                       false);
        const qx::Query q =
            qx::Query("empleados").eq("empresa_id", e).eq("activo", true).eq("nombre", "E1");
        const Json antes = b.seleccionar(q);
        QCOMPARE(antes.size(), size_t(1));
        {
            BaseDatos otra(b.opciones().rutaBaseDatos);
            otra.ejecutar("ALTER TABLE empleados ADD COLUMN extra TEXT; "
                          "CREATE INDEX empleados_nombre ON empleados (empresa_id, nombre)");
        }
        const size_t guardadas = b.baseDatos().sentenciasGuardadas();
        QCOMPARE_JSON(b.seleccionar(q), antes);
        QCOMPARE(b.baseDatos().sentenciasGuardadas(), guardadas);
    }
};

QTEST_GUILESS_MAIN(TestSqliteSentencias)
#include "test_sqlite_sentencias.moc"

// Opening a data file: a file already prepared for this schema is used as it is, and one
// that lacks something (an older program's file, a change made by another program) gets
// it at the next opening; a file another program is writing is waited for.

#include "core/backend/sqlite/sqlite_db.h"
#include "sqlite_prueba.h"

#include <QFile>
#include <QTest>

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

using qx::Json;
using qx::Query;
using namespace prueba;

namespace {

bool hayObjetoAperturaSqlite(qx::SqliteBackend &b, const std::string &tipo,
                             const std::string &nombre) {
    auto s =
        b.baseDatos().preparar("SELECT count(*) FROM sqlite_master WHERE type = ? AND name = ?");
    s.enlazar(1, tipo);
    s.enlazar(2, nombre);
    s.paso();
    return s.entero(0) > 0;
}

long long pragmaAperturaSqlite(qx::sqlite::BaseDatos &db, const std::string &pragma) {
    auto s = db.preparar("PRAGMA " + pragma);
    s.paso();
    return s.entero(0);
}

std::string ddlRealAperturaSqlite() {
    QFile f(qxtest::archivoEsquema());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

}  // namespace

class TestSqliteApertura : public QObject {
    Q_OBJECT

    std::string ruta_;

private Q_SLOTS:
    void init() { ruta_ = (qxtest::carpetaTemporal() + "/apertura.db").toStdString(); }

    // Opening again a file prepared for the same schema changes nothing in it, and every
    // write still goes through the change log (its triggers and their function).
    void archivoAlDiaSeUsaTalCual() {
        abrir(ddl, ruta_).reset();
        long long version = 0, marca = 0;
        {
            qx::sqlite::BaseDatos db(ruta_);
            version = pragmaAperturaSqlite(db, "schema_version");
            marca = pragmaAperturaSqlite(db, "user_version");
        }
        QVERIFY(marca != 0);
        auto b = abrir(ddl, ruta_);
        QCOMPARE(pragmaAperturaSqlite(b->baseDatos(), "schema_version"), version);
        QCOMPARE(pragmaAperturaSqlite(b->baseDatos(), "user_version"), marca);
        const long long antes = contar(*b, "_qx_cambios");
        sembrar(*b);
        QVERIFY(contar(*b, "_qx_cambios") > antes);
        QCOMPARE(contar(*b, "tickets"), 5LL);
    }

    // Another program holds a write transaction on the file while this one starts with a
    // saved session: the start waits (past the connection's own wait of 5 s) and, once
    // the file is free, restores the session; it is never refused as busy. The other
    // program lets go when the start says it waits again (or, should it never say so,
    // when the start has ended).
    void sesionRestauradaTrasEsperarAOtroPrograma() {
        const std::string carpeta = qxtest::carpetaTemporal().toStdString();
        qx::SqliteBackendOptions o{ruta_, "", ddl, carpeta};
        {
            qx::SqliteBackend b(o);
            b.crearCuenta("caja@bar.es", "secreto-largo");
            qxtest::esperar(b.signInWithPassword("caja@bar.es", "secreto-largo"));
        }
        std::promise<void> soltar;
        std::shared_future<void> senal = soltar.get_future().share();
        std::promise<bool> tomada;
        std::thread otro([ruta = ruta_, senal, &tomada] {
            qx::sqlite::BaseDatos db(ruta);
            // The write lock, as a program in the middle of a sale holds it.
            db.ejecutar("BEGIN IMMEDIATE");
            tomada.set_value(true);
            senal.wait();
            db.ejecutar("COMMIT");
        });
        tomada.get_future().wait();
        std::once_flag una;
        const auto liberar = [&] { std::call_once(una, [&] { soltar.set_value(); }); };
        o.alEsperarArchivo = liberar;
        std::optional<qx::AuthSession> sesion;
        {
            qx::SqliteBackend b(o);
            sesion = b.currentSession();
        }
        liberar();
        otro.join();
        QVERIFY(sesion.has_value());
        QCOMPARE(QString::fromStdString(sesion->user.email), QStringLiteral("caja@bar.es"));
    }

    // The password sign-in keeps the same wait: another program holding the write lock
    // past the connection's own 5 s does not refuse it as busy. The other program lets go
    // when the sign-in says it waits again (or, should it never say so, when it has ended).
    void inicioDeSesionEsperaAOtroPrograma() {
        const std::string carpeta = qxtest::carpetaTemporal().toStdString();
        qx::SqliteBackendOptions o{ruta_, "", ddl, carpeta};
        o.restaurarSesion = false;
        std::promise<void> soltar;
        std::once_flag una;
        const auto liberar = [&] { std::call_once(una, [&] { soltar.set_value(); }); };
        o.alEsperarArchivo = liberar;
        qx::SqliteBackend b(o);
        b.crearCuenta("caja@bar.es", "secreto-largo");
        std::shared_future<void> senal = soltar.get_future().share();
        std::promise<bool> tomada;
        std::thread otro([ruta = ruta_, senal, &tomada] {
            qx::sqlite::BaseDatos db(ruta);
            db.ejecutar("BEGIN IMMEDIATE");
            tomada.set_value(true);
            senal.wait();
            db.ejecutar("COMMIT");
        });
        tomada.get_future().wait();
        std::optional<qx::AuthSession> sesion;
        QString error;
        try {
            sesion = qxtest::esperar(b.signInWithPassword("caja@bar.es", "secreto-largo"));
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        liberar();
        otro.join();
        QCOMPARE(error, QString());
        QVERIFY(sesion.has_value());
        QCOMPARE(QString::fromStdString(sesion->user.email), QStringLiteral("caja@bar.es"));
        QCOMPARE(b.currentSession()->accessToken, sesion->accessToken);
    }

    // What the file lacks is made at the next opening: the columns and indexes a newer
    // schema adds, and what another program removed from a prepared file.
    void loQueFaltaSeCompleta_data() {
        QTest::addColumn<QString>("cambio");     // run on the prepared file (empty: none)
        QTest::addColumn<bool>("esquemaNuevo");  // opened again with one more column + index
        QTest::addColumn<QString>("tipo");       // what must exist afterwards
        QTest::addColumn<QString>("nombre");
        QTest::newRow("columna e índice nuevos") << "" << true << "index"
                                                 << "ix_tickets_nota";
        QTest::newRow("índice borrado") << "DROP INDEX ix_tickets_cliente" << false << "index"
                                        << "ix_tickets_cliente";
        QTest::newRow("disparador borrado")
            << "DROP TRIGGER _qx_rt_tickets_upd" << false << "trigger"
            << "_qx_rt_tickets_upd";
        QTest::newRow("registro de cambios borrado") << "DROP TABLE _qx_cambios" << false << "table"
                                                     << "_qx_cambios";
        QTest::newRow("tabla de cuentas borrada") << "DROP TABLE _qx_sesiones" << false << "table"
                                                  << "_qx_sesiones";
    }
    void loQueFaltaSeCompleta() {
        QFETCH(QString, cambio);
        QFETCH(bool, esquemaNuevo);
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        const std::string base =
            std::string(ddl) + "\nCREATE INDEX ix_tickets_cliente ON tickets (cliente);";
        abrir(base, ruta_).reset();
        if (!cambio.isEmpty()) {
            qx::sqlite::BaseDatos db(ruta_);
            db.ejecutar(cambio.toStdString());
        }
        const std::string nuevo =
            esquemaNuevo ? std::string(base).replace(base.find("  cliente text,\n"), 15,
                                                     "  cliente text,\n  nota text,\n") +
                               "\nCREATE INDEX ix_tickets_nota ON tickets (nota);"
                         : base;
        auto b = abrir(nuevo, ruta_);
        QVERIFY2(hayObjetoAperturaSqlite(*b, tipo.toStdString(), nombre.toStdString()),
                 qPrintable(nombre));
        sembrar(*b);
        if (esquemaNuevo) esperar(b->update(Query("tickets").eq("numero", "T1"), {{"nota", "ok"}}));
        // The change log works again, with its trigger on every write.
        const long long antes = contar(*b, "_qx_cambios");
        esperar(b->update(Query("tickets").eq("numero", "T2"), {{"cliente", "Otro"}}));
        QCOMPARE(contar(*b, "_qx_cambios"), antes + 1);
        b.reset();
        // And the opening after that finds it up to date.
        auto otra = abrir(nuevo, ruta_);
        QVERIFY(hayObjetoAperturaSqlite(*otra, tipo.toStdString(), nombre.toStdString()));
    }

    // The program's own schema: the chain's guard on a fingerprinted ticket, dropped by
    // another program, is back at the next opening.
    void cadenaDelEsquemaReal() {
        const std::string real = ddlRealAperturaSqlite();
        if (real.empty()) QSKIP("backend/schema.sql no está");
        auto b = abrir(real, ruta_);
        std::string disparador;
        {
            auto s = b->baseDatos().preparar(
                "SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, 7) = "
                "'_qx_vf_' ORDER BY name LIMIT 1");
            QVERIFY(s.paso());
            disparador = s.texto(0);
        }
        b.reset();
        {
            qx::sqlite::BaseDatos db(ruta_);
            db.ejecutar("DROP TRIGGER " + qx::sqlite::citar(disparador));
        }
        b = abrir(real, ruta_);
        QVERIFY2(hayObjetoAperturaSqlite(*b, "trigger", disparador), disparador.c_str());
    }
};

QTEST_GUILESS_MAIN(TestSqliteApertura)
#include "test_sqlite_apertura.moc"

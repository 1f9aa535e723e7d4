// The data folder, the database (with its journal files) and the device preferences are
// the user's alone: folder 0700, files 0600, when the program makes them and again at
// start when something left them readable by others. The program opens the database file
// ahead, on a thread of its own, and the backend takes that connection when it is its file's.

#include "core/backend/sqlite/apertura_anticipada.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/preferencias.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace {

const char *ddlArchivosPrivados = "CREATE TABLE empresas (id uuid PRIMARY KEY, nombre text);";

int modo(const QString &ruta) {
    struct stat st {};
    if (::stat(QFile::encodeName(ruta).constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

std::unique_ptr<qx::SqliteBackend>
abrirSqliteArchivosPrivados(const QString &carpeta,
                            std::shared_ptr<qx::sqlite::AperturaAnticipada> apertura = {}) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
    o.aperturaAnticipada = std::move(apertura);
    o.esquemaDdl = ddlArchivosPrivados;
    o.carpetaDatos = carpeta.toStdString();
    o.restaurarSesion = false;
    return std::make_unique<qx::SqliteBackend>(o);
}

}  // namespace

class TestSqliteArchivosPrivados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { ::umask(022); }  // the usual umask, which leaves new files readable by all

    // `abiertos`: the files start readable by everyone (0644 / folder 0755), as an older
    // version left them; otherwise they do not exist yet.
    void carpetaBaseYPreferencias_data() {
        QTest::addColumn<bool>("abiertos");
        QTest::newRow("recién creados") << false;
        QTest::newRow("reparados al arrancar") << true;
    }
    void carpetaBaseYPreferencias() {
        QFETCH(bool, abiertos);
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        const QString db = carpeta + "/quexal.db", prefs = carpeta + "/preferencias.ini";
        if (abiertos) {
            {
                QDir().mkpath(carpeta);
                auto b = abrirSqliteArchivosPrivados(carpeta);
                qxtest::esperar(
                    b->insert("empresas", {{"id", "11111111-1111-4111-8111-111111111111"}}));
                qx::PreferenciasArchivo p(prefs);
                p.escribir("clave", "secreta");
            }
            for (const QString &f : {db, prefs})
                QVERIFY(::chmod(QFile::encodeName(f).constData(), 0644) == 0);
            QVERIFY(::chmod(QFile::encodeName(carpeta).constData(), 0755) == 0);
        }
        auto b = abrirSqliteArchivosPrivados(carpeta);
        qxtest::esperar(b->insert("empresas", {{"id", "22222222-2222-4222-8222-222222222222"}}));
        qx::PreferenciasArchivo p(prefs);
        QCOMPARE(modo(carpeta), 0700);
        QCOMPARE(modo(db), 0600);
        QCOMPARE(modo(db + "-wal"), 0600);
        QCOMPARE(modo(prefs), 0600);
        // Writing the preferences again keeps the file private.
        p.escribir("clave", "otra");
        QCOMPARE(modo(prefs), 0600);
        QCOMPARE(p.leer("clave")->toString(), QStringLiteral("otra"));
        QCOMPARE(qxtest::esperar(b->select(qx::Query("empresas"))).size(),
                 size_t(abiertos ? 2 : 1));
    }

    // `cual`: the file opened ahead, relative to the data folder ("quexal.db" is the
    // backend's own); `tomada`: whether the backend takes that connection.
    void aperturaAnticipada_data() {
        QTest::addColumn<QString>("cual");
        QTest::addColumn<bool>("tomada");
        QTest::newRow("la base del backend") << QStringLiteral("quexal.db") << true;
        QTest::newRow("otra base") << QStringLiteral("otra.db") << false;
    }
    void aperturaAnticipada() {
        QFETCH(QString, cual);
        QFETCH(bool, tomada);
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        QDir().mkpath(carpeta);
        const QString db = carpeta + "/quexal.db";
        auto apertura = std::make_shared<qx::sqlite::AperturaAnticipada>(
            QDir(carpeta).filePath(cual).toStdString());
        {
            auto b = abrirSqliteArchivosPrivados(carpeta, apertura);
            qxtest::esperar(
                b->insert("empresas", {{"id", "33333333-3333-4333-8333-333333333333"}}));
        }
        // What the backend wrote is in its own file, private, whichever connection it used.
        QCOMPARE(modo(db), 0600);
        auto otra = abrirSqliteArchivosPrivados(carpeta);
        QCOMPARE(qxtest::esperar(otra->select(qx::Query("empresas"))).size(), size_t(1));
        // A connection is taken once: the one left over is still there for its caller.
        QCOMPARE(apertura->tomar() == nullptr, tomada);
    }

    // A file that cannot be opened ahead is opened by the backend as always: its own error.
    void aperturaAnticipadaFallida() {
        const QString carpeta = qxtest::carpetaTemporal() + "/datos";
        QDir().mkpath(carpeta);
        const std::string ruta = (carpeta + "/no-existe/quexal.db").toStdString();
        auto apertura = std::make_shared<qx::sqlite::AperturaAnticipada>(ruta);
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = ruta;
        o.esquemaDdl = ddlArchivosPrivados;
        o.carpetaDatos = carpeta.toStdString();
        o.restaurarSesion = false;
        o.aperturaAnticipada = apertura;
        try {
            qx::SqliteBackend b(o);
            QFAIL("se abrió una base que no existe");
        } catch (const qx::BackendError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains("No se puede abrir la base de datos"),
                     e.what());
        }
        QVERIFY(apertura->tomar() == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestSqliteArchivosPrivados)
#include "test_sqlite_archivos_privados.moc"

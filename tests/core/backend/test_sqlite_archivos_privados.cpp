// The data folder, the database (with its journal files) and the device preferences are
// the user's alone: folder 0700, files 0600, when the program makes them and again at
// start when something left them readable by others.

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

std::unique_ptr<qx::SqliteBackend> abrirSqliteArchivosPrivados(const QString &carpeta) {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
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
};

QTEST_GUILESS_MAIN(TestSqliteArchivosPrivados)
#include "test_sqlite_archivos_privados.moc"

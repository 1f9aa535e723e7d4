/*
 * Checks where SqliteStorage puts an object on disk, which buckets and paths it refuses, and when
 * it replaces an object that is already there. The cases write through the storage into real
 * temporary folders and then read the disk with plain Qt calls, so a file in the wrong place shows
 * up even if the storage's own answers agree with each other. Path refusals are recognised by the
 * code of the BackendError and followed by a look at the disk. The last case goes through
 * SqliteBackend instead, from the upload to the public address and back to the bytes.
 */
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_storage.h"
#include "support/soporte.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QUrl>

using qx::BackendError;
using qx::sqlite::SqliteStorage;

namespace {

// A file that is missing or can't be opened reads as empty, so callers compare with content that
// is never empty.
QByteArray leerSqliteStorage(const QString &ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under `carpeta`, relative to it.
QStringList archivosBajo(const QString &carpeta) {
    QStringList out;
    // Hidden and system entries count too, so a leftover dot file would be noticed. Folders are
    // not listed: an empty one passes.
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(carpeta).relativeFilePath(it.next());
    // The iterator promises no order; sorting makes the list comparable.
    out.sort();
    return out;
}

// Turns the outcome of a call into a string that can be compared: the BackendError's code, or
// "ninguno" if nothing was thrown. Other exception types pass through and fail the test.
std::string codigoDeStorage(const std::function<void()> &f) {
    try {
        f();
    } catch (const BackendError &e) {
        return e.code();
    }
    return "ninguno";
}

}  // namespace

class TestSqliteStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The path is a QByteArray and not a QString because some rows hold bytes that are not valid
    // UTF-8.
    void rutas_data() {
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QByteArray>("ruta");
        QTest::addColumn<bool>("valida");
        QTest::newRow("simple") << "productos" << QByteArray("foto.jpg") << true;
        QTest::newRow("subcarpetas") << "logos" << QByteArray("empresa-1/2025/logo.png") << true;
        QTest::newRow("acentos") << "reparaciones" << QByteArray("año/señal é.jpg") << true;
        // Two dots are refused only as a whole segment: "a..b", "..c" and "d.e" merely contain
        // dots.
        QTest::newRow("puntos dentro del nombre")
            << "productos" << QByteArray("a..b/..c/d.e") << true;
        QTest::newRow("sube un nivel") << "productos" << QByteArray("../x") << false;
        QTest::newRow("sube desde dentro") << "productos" << QByteArray("a/../../x") << false;
        // This one would resolve to "b", still inside the bucket. A ".." segment is refused
        // wherever it leads.
        QTest::newRow("vuelve al mismo sitio") << "productos" << QByteArray("a/../b") << false;
        QTest::newRow("absoluta") << "productos" << QByteArray("/etc/passwd") << false;
        QTest::newRow("segmento vacío") << "productos" << QByteArray("a//b") << false;
        QTest::newRow("barra final") << "productos" << QByteArray("a/") << false;
        // A backslash separates folders on Windows, so it is refused instead of being taken as
        // part of a name.
        QTest::newRow("barra invertida") << "productos" << QByteArray("a\\b") << false;
        QTest::newRow("sube con barra invertida") << "productos" << QByteArray("..\\x") << false;
        QTest::newRow("unidad") << "productos" << QByteArray("C:/x") << false;
        QTest::newRow("punto") << "productos" << QByteArray(".") << false;
        QTest::newRow("punto en medio") << "productos" << QByteArray("a/./b") << false;
        QTest::newRow("vacía") << "productos" << QByteArray("") << false;
        // The length is needed: without it the array would end at the NUL and the row would test
        // the valid path "a".
        QTest::newRow("nul") << "productos" << QByteArray("a\0b", 3) << false;
        QTest::newRow("salto de línea") << "productos" << QByteArray("a\nb") << false;
        QTest::newRow("no es UTF-8") << "productos" << QByteArray("a\xff/b.jpg") << false;
        // From here the path is a plain "x", so only the bucket can cause the refusal.
        QTest::newRow("bucket que sube") << ".." << QByteArray("x") << false;
        QTest::newRow("bucket con barra") << "a/b" << QByteArray("x") << false;
        QTest::newRow("bucket en mayúsculas") << "Productos" << QByteArray("x") << false;
        QTest::newRow("bucket vacío") << "" << QByteArray("x") << false;
    }
    void rutas() {
        QFETCH(QString, bucket);
        QFETCH(QByteArray, ruta);
        QFETCH(bool, valida);
        // The data folder sits one level below the temporary one, so the final check can also see
        // files that land beside it.
        const QString datos = qxtest::carpetaTemporal() + "/datos";
        QDir().mkpath(datos);
        SqliteStorage storage(datos.toStdString());
        const std::string r = ruta.toStdString();

        // The path comes back unchanged, and "logos" with "empresa-1/2025/logo.png" ends at
        // storage/logos/empresa-1/2025/logo.png under the data folder. The storage makes the
        // missing folders itself.
        if (valida) {
            QCOMPARE(storage.subir(bucket.toStdString(), r, "contenido", "image/jpeg", false), r);
            const QString esperado = datos + "/storage/" + bucket + "/" + QString::fromUtf8(ruta);
            QCOMPARE(leerSqliteStorage(esperado), QByteArray("contenido"));
            QCOMPARE(QString::fromStdString(storage.archivo(bucket.toStdString(), r)), esperado);
            return;
        }
        try {
            // With upsert on, an existing object can't be the reason for the error.
            storage.subir(bucket.toStdString(), r, "contenido", "image/jpeg", true);
            QFAIL("una ruta no válida se aceptó");
        } catch (const BackendError &e) {
            QCOMPARE(e.code(), std::string("400"));
            QCOMPARE(e.message(), std::string("Ruta de archivo no válida"));
        }
        // Asking for the address applies the same check, although it writes nothing.
        QCOMPARE(codigoDeStorage([&] { storage.urlPublica(bucket.toStdString(), r); }),
                 std::string("400"));
        // Nothing was written anywhere, inside the data folder or beside it.
        QCOMPARE(archivosBajo(QFileInfo(datos).path()), QStringList());
    }

    // These paths hold no ".." and look valid as text; only following the links on disk shows that
    // they leave the bucket.
    void enlaceQueSaleDelBucketSeRechaza() {
        const QString base = qxtest::carpetaTemporal();
        const QString datos = base + "/datos";
        const QString fuera = base + "/fuera";
        QDir().mkpath(datos + "/storage/productos");
        QDir().mkpath(fuera);
        QVERIFY(QFile::link(fuera, datos + "/storage/productos/enlace"));
        SqliteStorage storage(datos.toStdString());
        QCOMPARE(codigoDeStorage(
                     [&] { storage.subir("productos", "enlace/x.jpg", "x", "image/jpeg", true); }),
                 std::string("400"));
        QVERIFY(!QFile::exists(fuera + "/x.jpg"));
        // The path is checked before any folder is made: none appears where the link points.
        QCOMPARE(codigoDeStorage([&] {
                     storage.subir("productos", "enlace/nueva/otra/x.jpg", "x", "image/jpeg", true);
                 }),
                 std::string("400"));
        // This has to run before secreto.txt is created below, since it expects the outside folder
        // to be empty.
        QCOMPARE(QDir(fuera).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The same for a link to a file outside.
        QFile objetivo(fuera + "/secreto.txt");
        QVERIFY(objetivo.open(QIODevice::WriteOnly));
        objetivo.write("secreto");
        objetivo.close();
        QVERIFY(QFile::link(fuera + "/secreto.txt", datos + "/storage/productos/s.txt"));
        QCOMPARE(
            codigoDeStorage([&] { storage.subir("productos", "s.txt", "x", "text/plain", true); }),
            std::string("400"));
        // Upsert was on, so a write through the link would have replaced this content.
        QCOMPARE(leerSqliteStorage(fuera + "/secreto.txt"), QByteArray("secreto"));
    }

    void sobrescrituraSoloConUpsert() {
        SqliteStorage storage(qxtest::carpetaTemporal().toStdString());
        storage.subir("logos", "e1/logo.png", "primero", "image/png", false);
        try {
            storage.subir("logos", "e1/logo.png", "segundo", "image/png", false);
            QFAIL("se sobrescribió sin upsert");
        } catch (const BackendError &e) {
            // The refusal has its own code, 409, apart from the 400 of a bad path, and the first
            // content must survive it.
            QCOMPARE(e.code(), std::string("409"));
            QCOMPARE(e.message(), std::string("The resource already exists"));
        }
        QCOMPARE(leerSqliteStorage(QString::fromStdString(storage.archivo("logos", "e1/logo.png"))),
                 QByteArray("primero"));
        storage.subir("logos", "e1/logo.png", "segundo", "image/png", true);
        QCOMPARE(leerSqliteStorage(QString::fromStdString(storage.archivo("logos", "e1/logo.png"))),
                 QByteArray("segundo"));
        // The same name in another bucket is another object.
        storage.subir("productos", "e1/logo.png", "otro", "image/png", false);
        QCOMPARE(leerSqliteStorage(QString::fromStdString(storage.archivo("logos", "e1/logo.png"))),
                 QByteArray("segundo"));
    }

    void sinCarpetaDeDatosNoSeEscribe() {
        SqliteStorage storage("");
        // Only the failure is required here, not a particular code.
        QVERIFY(codigoDeStorage([&] {
                    storage.subir("productos", "x.jpg", "x", "image/jpeg", true);
                }) != "ninguno");
    }

    // Through the backend's interface: the public address opens the bytes just written.
    void urlPublicaLlevaALosBytes() {
        // The spaces, the accents and the "#" all need encoding in an address. A bare "#" would
        // start the fragment and cut the local path short.
        const QString datos = qxtest::carpetaTemporal() + "/datos con espacio";
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = ":memory:";
        o.esquemaDdl = "CREATE TABLE t (id uuid PRIMARY KEY);";
        o.carpetaDatos = datos.toStdString();
        qx::SqliteBackend backend(o);
        // The length is explicit because a zero byte inside would otherwise end the array early.
        const QByteArray bytes("\x89PNG\r\n\x1a\n\0\1\2", 11);
        const std::string ruta =
            qxtest::esperar(backend.upload("productos", "e 1/ñandú #1.png", bytes, "image/png"));
        QCOMPARE(ruta, std::string("e 1/ñandú #1.png"));
        const QUrl url(QString::fromStdString(backend.publicUrl("productos", ruta)));
        QCOMPARE(url.scheme(), QStringLiteral("file"));
        QVERIFY(url.toString().startsWith("file:///"));
        QCOMPARE(leerSqliteStorage(url.toLocalFile()), bytes);
        // Both sides are made canonical because the temporary folder may itself be reached through
        // a link.
        QVERIFY(QFileInfo(url.toLocalFile())
                    .canonicalFilePath()
                    .startsWith(QFileInfo(datos).canonicalFilePath()));
    }
};

QTEST_GUILESS_MAIN(TestSqliteStorage)
#include "test_sqlite_storage.moc"

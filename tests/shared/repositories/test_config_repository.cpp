// The company's config row as the settings screens write it, and its logo in storage:
// the accepted image types, updates that change no row, fixed object names, and the
// earlier objects removed.

#include "shared/repositories/config_repository.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace qx;
using qxtest::esperar;

namespace {
// An image written by Qt's own writers (libpng, libjpeg, libwebp).
QByteArray imagenLogo(const char *formato) {
    // RGB32 carries no alpha channel, so the same picture can go through every writer, JPEG
    // included, which stores no transparency.
    QImage img(40, 24, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, formato);
    return bytes;
}
// Encoded once, before main runs. The whole images are the accepted rows of formatos, and cutting
// them or giving them another extension makes some of the refused ones.
const QByteArray kPng = imagenLogo("PNG");
const QByteArray kJpeg = imagenLogo("JPEG");
// A 1 × 1 GIF as image editors write it (Qt writes no GIF).
const QByteArray kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01"
                      "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                      43);
const QByteArray kWebp = imagenLogo("WEBP");
}  // namespace

// formatos checks comprobarLogo alone, on a name and some bytes. The other tests drive
// ConfigRepository over an in-memory backend built inside the test, so they share nothing but the
// constant images and can run in any order.
class TestConfigRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty extension marks a row that must be refused, and its content type then goes unused.
    void formatos_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");  // "" refused
        QTest::addColumn<QString>("tipo");
        // The extension is matched without regard to case and comes back in lower case: "Logo.PNG"
        // gives "png".
        QTest::newRow("Logo.PNG") << "Logo.PNG" << kPng << "png"
                                  << "image/png";
        // jpg and jpeg each keep their own spelling as the extension but share the content type
        // image/jpeg.
        QTest::newRow("jpg") << "foto.jpg" << kJpeg << "jpg"
                             << "image/jpeg";
        QTest::newRow("jpeg") << "foto.jpeg" << kJpeg << "jpeg"
                              << "image/jpeg";
        // Only the part after the last dot counts, so "a.b.gif" is a gif.
        QTest::newRow("gif") << "a.b.gif" << kGif << "gif"
                             << "image/gif";
        QTest::newRow("webp") << "x.webp" << kWebp << "webp"
                              << "image/webp";
        // Name and content must agree. These bytes are a valid JPEG and would pass as x.jpg, but
        // not under .png.
        QTest::newRow("png que es jpeg") << "x.png" << kJpeg << ""
                                         << "";
        QTest::newRow("svg") << "x.svg" << QByteArray("<svg/>") << ""
                             << "";
        // The reverse case: a good PNG does not make up for an extension outside the accepted
        // ones.
        QTest::newRow("html") << "x.html" << kPng << ""
                              << "";
        QTest::newRow("vacío") << "x.png" << QByteArray() << ""
                               << "";
        // The first bytes are right and the rest is not an image: it would print nothing.
        QTest::newRow("png falso") << "x.png" << QByteArray("\x89PNG\r\n\x1a\n", 8) + "resto"
                                   << ""
                                   << "";
        QTest::newRow("jpeg falso") << "x.jpg" << QByteArray("\xFF\xD8\xFF\xE0", 4) + "resto"
                                    << ""
                                    << "";
        QTest::newRow("gif falso") << "x.gif" << QByteArray("GIF89a") + "resto"
                                   << ""
                                   << "";
        // The length is given because the text holds zero bytes, where a plain C string would end:
        // 4 + 4 + 4 + 4 = 16.
        QTest::newRow("webp falso") << "x.webp" << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << ""
                                    << "";
        // Half the file keeps the signature and loses the end, so a check that looked at the first
        // bytes alone would let it through.
        QTest::newRow("png cortado") << "x.png" << kPng.left(kPng.size() / 2) << ""
                                     << "";
        QTest::newRow("jpeg cortado") << "x.jpg" << kJpeg.left(kJpeg.size() / 2) << ""
                                      << "";
        // A RIFF container of another kind: the four letters after the size say AVI, not WEBP.
        QTest::newRow("webp sin firma") << "x.webp" << QByteArray("RIFF\0\0\0\0AVI ", 12) << ""
                                        << "";
    }
    void formatos() {
        QFETCH(QString, nombre);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(QString, tipo);
        try {
            // Both outcomes are checked: a return is right only for a row with an extension, and
            // ErrorLogo only for a row without one. Another exception type is not caught here and
            // fails the test.
            const FormatoLogo f = comprobarLogo(nombre.toStdString(), bytes);
            QVERIFY(!extension.isEmpty());
            QCOMPARE(QString::fromStdString(f.extension), extension);
            QCOMPARE(QString::fromStdString(f.tipoContenido), tipo);
        } catch (const ErrorLogo &) {
            QVERIFY(extension.isEmpty());
        }
    }

    // Without company, or with no row to change, an update fails.
    void actualizarSinFila() {
        SqliteBackend b(qxtest::opcionesEnMemoria());
        const EmpresaCreada e = crearEmpresa(b, "a@b.es", "secreto123", "Bar");
        Json v = Json::object();
        v["cif"] = "B1";
        try {
            // If the call returns, QFAIL ends the test. The exact text is compared because
            // runtime_error alone would not tell this refusal from the next one.
            esperar(ConfigRepository(b, "").actualizar(v));
            QFAIL("sin empresa");
        } catch (const std::runtime_error &x) {
            QCOMPARE(QString::fromUtf8(x.what()), QStringLiteral("Sin empresa activa"));
        }
        try {
            // A well-formed id that no row has: an update that matches nothing must be reported,
            // not taken for a success.
            esperar(ConfigRepository(b, "00000000-0000-4000-8000-000000000000").actualizar(v));
            QFAIL("sin fila");
        } catch (const std::runtime_error &x) {
            QCOMPARE(QString::fromUtf8(x.what()),
                     QStringLiteral("No se encontró la configuración de la empresa"));
        }
        // The same values go through for the real company, so the two refusals above came from the
        // id and not from the data.
        esperar(ConfigRepository(b, e.empresaId).actualizar(v));
        QVERIFY(b.seleccionar(Query("config").eq("empresa_id", e.empresaId))[0]["cif"] ==
                Json("B1"));
    }

    // One object per company under a fixed name; another type replaces and removes it.
    void logos() {
        SqliteBackend b(qxtest::opcionesEnMemoria());
        const EmpresaCreada e = crearEmpresa(b, "a@b.es", "secreto123", "Bar");
        ConfigRepository r(b, e.empresaId);
        // The path stops at "logo." so that each check below adds the extension it looks for.
        const std::string carpeta =
            b.opciones().carpetaDatos + "/storage/logos/" + e.empresaId + "/logo.";
        // The folders, the space and the capitals of the given name are all dropped. Just its
        // extension reaches the object name, which is the company id plus "/logo.png".
        const std::string url = esperar(r.subirLogo(kPng, "../../etc/Mi Logo.PNG"));
        QCOMPARE(url, b.publicUrl("logos", e.empresaId + "/logo.png"));
        QVERIFY(QFile::exists(QString::fromStdString(carpeta + "png")));
        esperar(r.subirLogo(kGif, "otro.gif"));
        QVERIFY(QFile::exists(QString::fromStdString(carpeta + "gif")));
        QVERIFY(!QFile::exists(QString::fromStdString(carpeta + "png")));
        QVERIFY(b.seleccionar(Query("config").eq("empresa_id", e.empresaId))[0]["logo_url"] ==
                Json(b.publicUrl("logos", e.empresaId + "/logo.gif")));
        // A body that only starts like a PNG is refused before anything is stored.
        QVERIFY_THROWS_EXCEPTION(
            ErrorLogo, esperar(r.subirLogo(QByteArray("\x89PNG\r\n\x1a\n", 8) + "resto", "x.png")));
        QVERIFY(!QFile::exists(QString::fromStdString(carpeta + "png")));
        // The refused upload must leave the row as it was, still pointing at the gif.
        QVERIFY(b.seleccionar(Query("config").eq("empresa_id", e.empresaId))[0]["logo_url"] ==
                Json(b.publicUrl("logos", e.empresaId + "/logo.gif")));
        esperar(r.borrarLogos());
        QVERIFY(!QFile::exists(QString::fromStdString(carpeta + "gif")));
        esperar(r.borrarLogos());  // nothing left: still fine
    }
};

QTEST_GUILESS_MAIN(TestConfigRepository)
#include "test_config_repository.moc"

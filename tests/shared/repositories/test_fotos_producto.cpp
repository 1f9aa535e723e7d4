// Product photos: only JPEG, PNG and WebP files whose first bytes match their name are
// taken, with the content type of a fixed map; they are stored under the company's folder
// with the product's id as the object name, whatever the picked file was called.

#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/repositories/producto_repository.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QTest>

using qx::Json;

namespace {

QByteArray firmaFoto(const char *tipo) {
    const QByteArray resto(32, 'x');
    if (qstrcmp(tipo, "png") == 0) return QByteArray("\x89PNG\r\n\x1a\n", 8) + resto;
    if (qstrcmp(tipo, "jpg") == 0) return QByteArray("\xFF\xD8\xFF\xE0", 4) + resto;
    if (qstrcmp(tipo, "webp") == 0) return QByteArray("RIFF\x10\0\0\0WEBP", 12) + resto;
    if (qstrcmp(tipo, "gif") == 0) return QByteArray("GIF89a") + resto;
    return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
}

}  // namespace

class TestFotosProducto : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comprobar_data() {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("tipo");  // the content type, or empty when refused
        QTest::newRow("jpg en mayúsculas") << "Tarta.JPG"
                                           << "jpg"
                                           << "image/jpeg";
        QTest::newRow("jpeg") << "foto.jpeg"
                              << "jpg"
                              << "image/jpeg";
        QTest::newRow("png") << "logo.png"
                             << "png"
                             << "image/png";
        QTest::newRow("webp") << "plato.webp"
                              << "webp"
                              << "image/webp";
        QTest::newRow("sin extensión") << "imagen"
                                       << "png"
                                       << "";
        QTest::newRow("gif") << "anim.gif"
                             << "gif"
                             << "";
        QTest::newRow("svg") << "dibujo.svg"
                             << "svg"
                             << "";
        QTest::newRow("png que no lo es") << "falso.png"
                                          << "jpg"
                                          << "";
        QTest::newRow("html disfrazado") << "pagina.jpg"
                                         << "svg"
                                         << "";
        QTest::newRow("vacío") << "vacia.png"
                               << ""
                               << "";
    }
    void comprobar() {
        QFETCH(QString, nombre);
        QFETCH(QString, bytes);
        QFETCH(QString, tipo);
        const QByteArray datos = bytes.isEmpty() ? QByteArray() : firmaFoto(qPrintable(bytes));
        try {
            const qx::FormatoFoto f = qx::comprobarFotoProducto(nombre.toStdString(), datos);
            QCOMPARE(QString::fromStdString(f.tipoContenido), tipo);
        } catch (const qx::ErrorFoto &) {
            QVERIFY(tipo.isEmpty());
        }
    }

    // The object lies under the company's folder, named by the product's id; a name that
    // is not an id is refused before anything is stored.
    void nombreDelObjeto() {
        qx::SqliteBackend b(qxtest::opcionesEnMemoria());
        const std::string empresa = "aaaaaaaa-0000-4000-8000-00000000000a";
        const std::string producto = "9a000000-0000-4000-8000-000000000001";
        qx::ProductoRepository repo(b, empresa);
        const std::string url =
            qxtest::esperar(repo.subirFoto(producto, "../../Mi Foto.PNG", firmaFoto("png")));
        QVERIFY2(QString::fromStdString(url).endsWith(
                     QString::fromStdString("/productos/" + empresa + "/" + producto + ".png")),
                 url.c_str());
        QVERIFY_THROWS_EXCEPTION(
            qx::ErrorFoto, qxtest::esperar(repo.subirFoto("../otra", "a.png", firmaFoto("png"))));
    }
};

QTEST_GUILESS_MAIN(TestFotosProducto)
#include "test_fotos_producto.moc"

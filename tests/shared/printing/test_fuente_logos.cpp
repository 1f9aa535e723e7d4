// The company logo: read only from one storage (https under its address prefix, or its
// local folder), raster images only, a size cap and a time limit, and kept for the next
// document; any failure is "no logo".

#include "shared/printing/fuente_logos.h"

#include "support/soporte.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using qxtest::esperar;

namespace {

QByteArray png(int ancho = 40, int alto = 20) {
    QImage img(ancho, alto, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

void escribir(const QString &ruta, const QByteArray &datos) {
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

}  // namespace

class TestFuenteLogos : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void direccionesRemotas_data() {
        QTest::addColumn<QString>("direccion");
        QTest::addColumn<bool>("admitida");
        const QString base = QStringLiteral("https://abc.supabase.co/storage/v1/object/public/");
        QTest::newRow("su almacen") << base + "logos/empresa.png" << true;
        QTest::newRow("puerto 443 explicito")
            << "https://abc.supabase.co:443/storage/v1/object/public/l/a.png" << true;
        QTest::newRow("http") << "http://abc.supabase.co/storage/v1/object/public/logos/a.png"
                              << false;
        QTest::newRow("otro servidor")
            << "https://evil.example/storage/v1/object/public/logos/a.png" << false;
        QTest::newRow("usuario delante del servidor")
            << "https://abc.supabase.co@evil.example/storage/v1/object/public/a.png" << false;
        QTest::newRow("otro puerto")
            << "https://abc.supabase.co:8443/storage/v1/object/public/a.png" << false;
        QTest::newRow("fuera del almacen") << "https://abc.supabase.co/rest/v1/config" << false;
        QTest::newRow("sube con ..") << base + "../../../rest/v1/config" << false;
        QTest::newRow("sube codificado") << base + "%2e%2e/%2e%2e/rest/v1/config" << false;
        QTest::newRow("archivo local") << "file:///etc/passwd" << false;
        QTest::newRow("datos en linea") << "data:image/png;base64,AAAA" << false;
    }
    void direccionesRemotas() {
        QFETCH(QString, direccion);
        QFETCH(bool, admitida);
        auto logos = qx::LogosAlmacen::remotos(
            QUrl(QStringLiteral("https://abc.supabase.co/storage/v1/object/public/")), {});
        QCOMPARE(logos->admite(QUrl(direccion, QUrl::StrictMode)), admitida);
    }

    // A local storage folder: only files inside it, followed through links.
    void almacenLocal() {
        QTemporaryDir tmp;
        const QDir carpeta(tmp.filePath(QStringLiteral("almacen")));
        QVERIFY(carpeta.mkpath(QStringLiteral(".")));
        const QString dentro =
            QUrl::fromLocalFile(carpeta.filePath(QStringLiteral("logos/empresa.png"))).toString();
        const QString archivoDentro = QUrl(dentro).toLocalFile();
        escribir(archivoDentro, png());
        const QString fuera = tmp.filePath(QStringLiteral("fuera.png"));
        escribir(fuera, png());
        const QString enlace =
            QFileInfo(archivoDentro).absolutePath() + QStringLiteral("/enlace.png");
        QVERIFY(QFile::link(fuera, enlace));
        const QString svg = QFileInfo(archivoDentro).absolutePath() + QStringLiteral("/logo.svg");
        escribir(svg, "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect "
                      "width='10' height='10'/></svg>");
        // A real PNG above the 2 MB cap (noise does not compress).
        const QString grande =
            QFileInfo(archivoDentro).absolutePath() + QStringLiteral("/grande.png");
        {
            QImage ruido(1000, 1000, QImage::Format_RGB32);
            for (int y = 0; y < ruido.height(); ++y)
                for (int x = 0; x < ruido.width(); ++x)
                    ruido.setPixel(x, y, QRandomGenerator::global()->generate());
            QVERIFY(ruido.save(grande, "PNG"));
            QVERIFY(QFileInfo(grande).size() > 2 * 1024 * 1024);
            QVERIFY(!qx::decodificarImagen([&] {
                         QFile f(grande);
                         f.open(QIODevice::ReadOnly);
                         return f.readAll();
                     }())
                         .isNull());
        }

        auto logos = qx::LogosAlmacen::locales(carpeta, {});
        QCOMPARE(esperar(logos->obtener(dentro)).size(), QSize(40, 20));
        QVERIFY(esperar(logos->obtener(QUrl::fromLocalFile(fuera).toString())).isNull());
        QVERIFY(esperar(logos->obtener(QUrl::fromLocalFile(enlace).toString())).isNull());
        QVERIFY(esperar(logos->obtener(QUrl::fromLocalFile(svg).toString())).isNull());
        QVERIFY(esperar(logos->obtener(QUrl::fromLocalFile(grande).toString())).isNull());
        QVERIFY(esperar(logos->obtener(QStringLiteral("https://abc.supabase.co/x.png"))).isNull());
        // Kept: the file gone, the next document still has its logo.
        QVERIFY(QFile::remove(archivoDentro));
        QCOMPARE(esperar(logos->obtener(dentro)).size(), QSize(40, 20));
        // And for every document after it: handing the logo out leaves it kept.
        QCOMPARE(esperar(logos->obtener(dentro)).size(), QSize(40, 20));
    }

    // A store with a cap on what it keeps lets the image used longest ago go: read again
    // it is asked of the storage once more; the one used since stays.
    void guardadoConTope() {
        QTemporaryDir tmp;
        const QDir carpeta(tmp.filePath(QStringLiteral("almacen")));
        QVERIFY(carpeta.mkpath(QStringLiteral(".")));
        QStringList direcciones, archivos;
        for (const char *n : {"a.png", "b.png", "c.png"}) {
            direcciones << QUrl::fromLocalFile(
                               carpeta.filePath(QLatin1String("reparaciones/") + QLatin1String(n)))
                               .toString();
            archivos << QUrl(direcciones.back()).toLocalFile();
            escribir(archivos.back(), png(100, 100));
        }
        qx::LogosAlmacen::Limites l;
        l.bytesGuardados = 2 * QImage(100, 100, QImage::Format_RGB32).sizeInBytes();
        auto fotos = qx::LogosAlmacen::locales(carpeta, l);
        for (const QString &d : direcciones.mid(0, 2))
            QVERIFY(!esperar(fotos->obtener(d)).isNull());
        QVERIFY(!esperar(fotos->obtener(direcciones[0])).isNull());  // a used last
        QVERIFY(!esperar(fotos->obtener(direcciones[2])).isNull());  // b leaves
        for (const QString &a : archivos) QVERIFY(QFile::remove(a));
        QVERIFY(!esperar(fotos->obtener(direcciones[0])).isNull());
        QVERIFY(!esperar(fotos->obtener(direcciones[2])).isNull());
        QVERIFY(esperar(fotos->obtener(direcciones[1])).isNull());
    }

    void soloImagenes_data() {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<bool>("imagen");
        QTest::newRow("png") << png() << true;
        QTest::newRow("svg")
            << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>")
            << false;
        QTest::newRow("texto") << QByteArray("hola") << false;
        QTest::newRow("vacio") << QByteArray() << false;
    }
    void soloImagenes() {
        QFETCH(QByteArray, datos);
        QFETCH(bool, imagen);
        QCOMPARE(!qx::decodificarImagen(datos).isNull(), imagen);
    }

    // A server that accepts and never answers: no logo, within the time limit. An http
    // address of the same server is not even asked.
    void limiteDeTiempoYNadaPorHttp() {
        QTcpServer mudo;
        QVERIFY(mudo.listen(QHostAddress::LocalHost));
        int conexiones = 0;
        std::vector<QTcpSocket *> abiertas;
        connect(&mudo, &QTcpServer::newConnection, this, [&] {
            while (auto *s = mudo.nextPendingConnection()) {
                ++conexiones;
                abiertas.push_back(s);
            }
        });
        const QString servidor = QStringLiteral("127.0.0.1:%1").arg(mudo.serverPort());
        qx::LogosAlmacen::Limites l;
        l.tiempo = std::chrono::milliseconds(400);
        auto logos = qx::LogosAlmacen::remotos(
            QUrl(QStringLiteral("https://") + servidor + "/storage/v1/object/public/"), l);
        QVERIFY(esperar(logos->obtener(QStringLiteral("http://") + servidor +
                                       "/storage/v1/object/public/a.png"))
                    .isNull());
        QTest::qWait(50);
        QCOMPARE(conexiones, 0);
        // The server takes the connection and never answers: the fetch's own time limit
        // ends it with no logo.
        QVERIFY(esperar(logos->obtener(QStringLiteral("https://") + servidor +
                                       "/storage/v1/object/public/a.png"))
                    .isNull());
        QCOMPARE(conexiones, 1);
        // A failed address is not asked again at once.
        QVERIFY(esperar(logos->obtener(QStringLiteral("https://") + servidor +
                                       "/storage/v1/object/public/a.png"))
                    .isNull());
        QTest::qWait(50);
        QCOMPARE(conexiones, 1);

        // The session's headers go only to the storage's own server: a reading address
        // elsewhere is not asked at all.
        QTcpServer otro;
        QVERIFY(otro.listen(QHostAddress::LocalHost));
        int conexionesOtro = 0;
        connect(&otro, &QTcpServer::newConnection, this, [&] {
            while (auto *s = otro.nextPendingConnection()) {
                ++conexionesOtro;
                abiertas.push_back(s);
            }
        });
        auto conSesion = qx::LogosAlmacen::remotos(
            QUrl(QStringLiteral("https://") + servidor + "/storage/v1/object/public/"), l,
            [&](const QUrl &) {
                return qx::LogosAlmacen::Lectura{
                    QUrl(QStringLiteral("https://127.0.0.1:%1/b.png").arg(otro.serverPort())),
                    {{"Authorization", "Bearer token"}}};
            });
        QVERIFY(esperar(conSesion->obtener(QStringLiteral("https://") + servidor +
                                           "/storage/v1/object/public/b.png"))
                    .isNull());
        QTest::qWait(50);
        QCOMPARE(conexionesOtro, 0);
        QCOMPARE(conexiones, 1);
    }
};

QTEST_MAIN(TestFuenteLogos)
#include "test_fuente_logos.moc"

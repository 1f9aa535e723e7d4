// Rounded dialogs draw translucent corners only where the window system can blend
// them; elsewhere the corners take the colour of the window behind (dimmed, as the window
// is behind its veil), never black. The window is dimmed while the dialog shows, and only
// then; a sheet's grab handle comes first.

#include "shared/widgets/dialogo_redondeado.h"
#include "shared/widgets/qx_theme.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

class TestDialogoRedondeado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }

    void translucidas_data() {
        QTest::addColumn<QString>("plataforma");
        QTest::addColumn<bool>("compositor");
        QTest::addColumn<bool>("translucidas");
        QTest::newRow("offscreen") << "offscreen" << false << false;
        QTest::newRow("minimal") << "minimal" << false << false;
        QTest::newRow("framebuffer") << "linuxfb" << false << false;
        QTest::newRow("X11 sin compositor") << "xcb" << false << false;
        QTest::newRow("X11 con compositor") << "xcb" << true << true;
        QTest::newRow("Wayland") << "wayland" << false << true;
        QTest::newRow("Wayland EGL") << "wayland-egl" << false << true;
        QTest::newRow("Windows") << "windows" << false << true;
        QTest::newRow("macOS") << "cocoa" << false << true;
    }
    void translucidas() {
        QFETCH(QString, plataforma);
        QFETCH(bool, compositor);
        QTEST(ventanasTranslucidas(plataforma, compositor), "translucidas");
    }

    // Offscreen (as under X11 without a compositor) the dialog is opaque: a corner
    // pixel is the colour of the window behind as the veil dims it, with no transparency.
    void esquinasOpacas() {
        QVERIFY(!ventanasTranslucidas());
        QWidget ventana;
        ventana.resize(400, 300);
        QPalette pal = ventana.palette();
        pal.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        ventana.setPalette(pal);
        ventana.show();
        auto *d = new DialogoRedondeado(&ventana, 20);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Hola")));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(!d->esquinasTranslucidas());
        QVERIFY(!d->testAttribute(Qt::WA_TranslucentBackground));
        const QImage img = d->grab().toImage();
        const QColor esquina = img.pixelColor(1, 1);
        QCOMPARE(esquina.alpha(), 255);
        const QColor velo = QColor::fromRgba(kColorVelo);
        const auto atenuado = [&velo](int c) {
            return qRound(c * (1 - velo.alphaF()) + velo.red() * velo.alphaF());
        };
        QVERIFY(qAbs(esquina.red() - atenuado(0x12)) <= 1);
        QVERIFY(qAbs(esquina.green() - atenuado(0x34)) <= 1);
        QVERIFY(qAbs(esquina.blue() - atenuado(0x56)) <= 1);
        // The sheet itself is still drawn in the surface colour.
        QCOMPARE(img.pixelColor(img.width() / 2, 6).rgb(), QXTheme::de(d).colores().surface.rgb());
        delete d;
    }

    // The window behind is dimmed over all of it while the dialog shows, follows its
    // size, and is clear again once the dialog closes or is deleted.
    void veloMientrasSeVe() {
        QWidget ventana;
        ventana.resize(400, 300);
        ventana.show();
        const auto velo = [&ventana] {
            return ventana.findChild<QWidget *>(QStringLiteral("veloDialogo"),
                                                Qt::FindDirectChildrenOnly);
        };
        auto *d = new DialogoRedondeado(&ventana, 20);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Hola")));
        QVERIFY(!velo());
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(velo() && velo()->isVisible());
        QCOMPARE(velo()->geometry(), ventana.rect());
        const QRgb fondo = ventana.grab().toImage().pixel(200, 150);
        QVERIFY(qGray(fondo) < qGray(ventana.palette().color(QPalette::Window).rgb()));
        ventana.resize(500, 320);
        QCOMPARE(velo()->geometry(), ventana.rect());
        d->reject();
        QVERIFY(!velo());
        d->abrir();
        QVERIFY(velo());
        delete d;
        QVERIFY(!velo());
    }

    // A sheet's grab handle is the first thing in it, centred.
    void asaArriba() {
        QWidget ventana;
        auto *d = new DialogoRedondeado(&ventana, 20);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Hola")));
        d->ponerAsa();
        QWidget *asa = d->contenido()->itemAt(0)->widget();
        QVERIFY(asa);
        QCOMPARE(asa->objectName(), QStringLiteral("asa"));
        QCOMPARE(asa->size(), QSize(40, 4));
        QCOMPARE(d->contenido()->itemAt(0)->alignment(), Qt::AlignHCenter);
        delete d;
    }
};

QTEST_MAIN(TestDialogoRedondeado)
#include "test_dialogo_redondeado.moc"

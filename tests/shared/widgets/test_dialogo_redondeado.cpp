// Rounded dialogs draw translucent corners only where the window system can blend
// them; elsewhere the corners take the colour of the window behind, never black.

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
    // pixel is the colour of the window behind, with no transparency.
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
        QCOMPARE(esquina.rgb(), QColor(0x12, 0x34, 0x56).rgb());
        // The sheet itself is still drawn in the surface colour.
        QCOMPARE(img.pixelColor(img.width() / 2, 6).rgb(), QXTheme::de(d).colores().surface.rgb());
        delete d;
    }
};

QTEST_MAIN(TestDialogoRedondeado)
#include "test_dialogo_redondeado.moc"

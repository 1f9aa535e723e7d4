// Rounded dialogs draw translucent corners only where the window system can blend
// them; elsewhere the corners take the colour of what is behind (dimmed, as it is behind
// its veil), never black. The window is dimmed while the dialog shows, and only then, and
// once however many dialogs stand over it; a sheet's grab handle comes first; an anchored
// sheet stands across the window's bottom.

#include "shared/widgets/dialogo_redondeado.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

class TestDialogoRedondeado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QXTheme::light().aplicar(); }

    // A dialog's foot: its buttons at the right, «Cancelar» first. «Cancelar» rejects the
    // dialog it is given, and does nothing of its own without one (a step that goes back
    // instead); the action is left to its caller.
    void pieDeDialogo_data() {
        QTest::addColumn<bool>("conDialogo");
        QTest::newRow("cancelar cierra") << true;
        QTest::newRow("cancelar de quien llama") << false;
    }
    void pieDeDialogo() {
        QFETCH(bool, conDialogo);
        QWidget ventana;
        DialogoRedondeado d(&ventana, 20);
        auto *cancelar = new QPushButton(QStringLiteral("Cancelar"));
        auto *accion = new QPushButton(QStringLiteral("Guardar"));
        QHBoxLayout *fila = qx::filaPie(d.contenido(), conDialogo ? &d : nullptr, cancelar, accion);
        QCOMPARE(d.contenido()->itemAt(d.contenido()->count() - 1)->layout(), fila);
        QCOMPARE(fila->count(), 3);
        QVERIFY(fila->itemAt(0)->spacerItem());
        QCOMPARE(fila->itemAt(1)->widget(), cancelar);
        QCOMPARE(fila->itemAt(2)->widget(), accion);
        QCOMPARE(cancelar->window(), &d);
        QSignalSpy rechazado(&d, &QDialog::rejected);
        QSignalSpy terminado(&d, &QDialog::finished);
        accion->click();
        QCOMPARE(terminado.count(), 0);
        cancelar->click();
        QCOMPARE(rechazado.count(), conDialogo ? 1 : 0);
        QCOMPARE(terminado.count(), conDialogo ? 1 : 0);
    }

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

    // A question over a sheet, both of the page, dims the page once, not twice; the veil
    // stays while either shows.
    void unVeloPorVentana() {
        QWidget ventana;
        ventana.resize(400, 300);
        QPalette pal = ventana.palette();
        pal.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
        ventana.setPalette(pal);
        ventana.show();
        const auto velos = [&ventana] {
            return ventana
                .findChildren<QWidget *>(QStringLiteral("veloDialogo"), Qt::FindDirectChildrenOnly)
                .size();
        };
        auto *hoja = new DialogoRedondeado(&ventana, 20);
        hoja->contenido()->addWidget(new QLabel(QStringLiteral("Hoja")));
        hoja->abrir();
        auto *pregunta = new DialogoRedondeado(&ventana, 20);
        pregunta->contenido()->addWidget(new QLabel(QStringLiteral("¿Seguro?")));
        pregunta->abrir();
        QCOMPARE(velos(), 1);
        const QColor velo = QColor::fromRgba(kColorVelo);
        const int unaVez = qRound(0xF0 * (1 - velo.alphaF()));
        QVERIFY(qAbs(qRed(ventana.grab().toImage().pixel(3, 3)) - unaVez) <= 1);
        pregunta->reject();
        QCOMPARE(velos(), 1);
        hoja->reject();
        QCOMPARE(velos(), 0);
        delete pregunta;
        delete hoja;
    }

    // A question opened from a sheet stands on the sheet: its opaque corners are the
    // sheet's surface under the sheet's veil, not the page's colour.
    void esquinasSobreUnaHoja() {
        QWidget ventana;
        ventana.resize(500, 400);
        ventana.show();
        auto *hoja = new DialogoRedondeado(&ventana, 20);
        auto *relleno = new QWidget;
        relleno->setFixedSize(360, 300);
        hoja->contenido()->addWidget(relleno);
        hoja->abrir();
        auto *pregunta = new DialogoRedondeado(hoja, 20);
        pregunta->contenido()->addWidget(new QLabel(QStringLiteral("¿Seguro?")));
        pregunta->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(pregunta));
        const QColor superficie = QXTheme::de(hoja).colores().surface;
        const QColor velo = QColor::fromRgba(kColorVelo);
        const QColor esquina = pregunta->grab().toImage().pixelColor(1, 1);
        QVERIFY2(qAbs(esquina.red() - qRound(superficie.red() * (1 - velo.alphaF()))) <= 1,
                 qPrintable(esquina.name()));
        delete pregunta;
        delete hoja;
    }

    // Anchored, a sheet stands across the bottom of its window, centred and no wider than
    // asked, whatever its content, and keeps there as its content changes.
    void anclaAbajo_data() {
        QTest::addColumn<int>("anchoVentana");
        QTest::addColumn<int>("maximo");
        QTest::addColumn<int>("ancho");
        QTest::newRow("más ancha que la hoja") << 800 << 640 << 640;
        QTest::newRow("más estrecha que la hoja") << 500 << 640 << 500;
    }
    void anclaAbajo() {
        QFETCH(int, anchoVentana);
        QFETCH(int, maximo);
        QWidget ventana;
        ventana.resize(anchoVentana, 400);
        ventana.show();
        auto *d = new DialogoRedondeado(&ventana, 20, true);
        auto *texto = new QLabel(QStringLiteral("Resumen"));
        d->contenido()->addWidget(texto);
        d->anclarAbajo(maximo);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const auto comprobar = [&] {
            const QRect zona(ventana.mapToGlobal(QPoint(0, 0)), ventana.size());
            const QRect hoja(d->mapToGlobal(QPoint(0, 0)), d->size());
            QTEST(hoja.width(), "ancho");
            QCOMPARE(hoja.bottom(), zona.bottom());
            QVERIFY(qAbs(hoja.center().x() - zona.center().x()) <= 1);
            QVERIFY(hoja.height() < zona.height());
        };
        comprobar();
        texto->setText(QStringLiteral("Resumen\nde\nperiodo"));
        d->adjustSize();
        comprobar();
        delete d;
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

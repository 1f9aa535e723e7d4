// Rounded dialogs draw translucent corners only where the window system can blend
// them; elsewhere the window is cut to its rounded shape, so that what stands behind
// shows at its corners, never black. The window is dimmed while the dialog shows, and only then,
// and once however many dialogs stand over it; a sheet's grab handle comes first; an anchored sheet
// stands across the window's bottom. A dialog keeps the program's look whatever opens it,
// and goes with its opener; one whose content gives way is never larger than its window;
// the gallery's check of a dialog's place tells one moved off its window's centre.

#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/ventana_colocada.h"

#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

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
        DialogRedondeado d(&ventana, 20);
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

    // Offscreen (as under X11 without a compositor) the window is cut to its rounded
    // shape: its picture is see-through outside the shape and opaque inside it, in the
    // sheet's own colour, and on X11 the window's mask is that shape. An anchored sheet's
    // lower corners stand on the window's edge, square.
    void esquinasRecortadas_data() {
        QTest::addColumn<bool>("anclada");
        QTest::newRow("centrado") << false;
        QTest::newRow("anclada abajo") << true;
    }
    void esquinasRecortadas() {
        QFETCH(bool, anclada);
        QVERIFY(!ventanasTranslucidas());
        QWidget ventana;
        ventana.resize(400, 300);
        ventana.show();
        auto *d = new DialogRedondeado(&ventana, 20);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Hola")));
        if (anclada) d->anclarAbajo(320);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QVERIFY(!d->esquinasTranslucidas());
        QVERIFY(!d->testAttribute(Qt::WA_TranslucentBackground));
        const QImage img = d->grab().toImage();
        const QRegion forma = d->forma();
        QCOMPARE(img.size(), d->size());
        QStringList ajenos;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((qAlpha(img.pixel(x, y)) == 255) != forma.contains(QPoint(x, y)))
                    ajenos << QStringLiteral("%1,%2").arg(x).arg(y);
        QVERIFY2(ajenos.isEmpty(), qPrintable(ajenos.mid(0, 8).join(QLatin1Char(' '))));
        const int abajo = img.height() - 1;
        QVERIFY(!forma.contains(QPoint(1, 1)));
        QVERIFY(!forma.contains(QPoint(img.width() - 2, 1)));
        QCOMPARE(forma.contains(QPoint(1, abajo - 1)), anclada);
        QVERIFY(forma.contains(QPoint(0, img.height() / 2)));
        QVERIFY(forma.contains(QPoint(img.width() / 2, 0)));
        QCOMPARE(img.pixelColor(img.width() / 2, 6).rgb(), QXTheme::de(d).colores().surface.rgb());
        if (QGuiApplication::platformName() == QLatin1String("xcb")) QCOMPARE(d->mask(), forma);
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
        auto *d = new DialogRedondeado(&ventana, 20);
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
        auto *hoja = new DialogRedondeado(&ventana, 20);
        hoja->contenido()->addWidget(new QLabel(QStringLiteral("Hoja")));
        hoja->abrir();
        auto *pregunta = new DialogRedondeado(&ventana, 20);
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
        auto *d = new DialogRedondeado(&ventana, 20, true);
        auto *texto = new QLabel(QStringLiteral("Resumen"));
        d->contenido()->addWidget(texto);
        d->anclarAbajo(maximo);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const auto comprobar = [&] {
            const QRect zona = qxtest::rectEnPantalla(&ventana);
            const QRect hoja = qxtest::rectEnPantalla(d);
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

    // A style sheet set on the opener or on what holds it (a banner's white text) does not
    // reach the dialog: its texts read on its sheet. Deleted with its opener.
    void aspectoDelPrograma_data() {
        QTest::addColumn<bool>("enElAbridor");  // the sheet on the opener itself, or above it
        QTest::newRow("hoja de un contenedor") << false;
        QTest::newRow("hoja del abridor") << true;
    }
    void aspectoDelPrograma() {
        QFETCH(bool, enElAbridor);
        QWidget ventana;
        ventana.resize(600, 400);
        auto *banner = new QFrame(&ventana);
        auto *abridor = new QPushButton(QStringLiteral("✕"), banner);
        const QString blanco = QStringLiteral("QLabel{color:white} QPushButton{color:white}");
        (enElAbridor ? static_cast<QWidget *>(abridor) : banner)->setStyleSheet(blanco);
        ventana.show();
        QPointer<DialogRedondeado> d = new DialogRedondeado(abridor, 16);
        auto *titulo = new QLabel(QStringLiteral("Cambios sin guardar"), d);
        d->contenido()->addWidget(titulo);
        d->contenido()->addWidget(new QPushButton(QStringLiteral("Seguir editando"), d));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QCOMPARE(d->abridor(), abridor);
        QStringList faltas;
        for (const qxtest::FaltaContraste &f : qxtest::faltasDeContraste(d, d->grab().toImage()))
            faltas << f.linea;
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QLatin1Char('\n'))));
        QVERIFY(titulo->isVisible());
        delete banner;
        QVERIFY(!d);
    }

    // Asked for more than its window, a dialog whose content gives way (a document's view
    // that shrinks) is capped at the window, centred over it; it takes its own size back
    // once the window has room. A content of a set size is kept whole.
    void cabeEnSuVentana_data() {
        QTest::addColumn<QSize>("ventana");
        QTest::addColumn<int>("alto");
        QTest::newRow("ventana más baja que el diálogo") << QSize(884, 561) << 561;
        QTest::newRow("ventana con sitio") << QSize(1100, 800) << 640;
    }
    void cabeEnSuVentana() {
        QFETCH(QSize, ventana);
        QFETCH(int, alto);
        QWidget v;
        v.resize(ventana);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        auto *d = new DialogRedondeado(&v, 16);
        d->contenido()->setSizeConstraint(QLayout::SetDefaultConstraint);
        auto *vista = new QWidget(d);
        vista->setMinimumHeight(120);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Ticket"), d));
        d->contenido()->addWidget(vista, 1);
        d->setFixedWidth(420);
        d->setMaximumHeight(640);
        d->resize(420, 640);
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        const auto enSitio = [&] {
            const QRect zona = qxtest::rectEnPantalla(&v);
            const QRect mio = qxtest::rectEnPantalla(d);
            return zona.contains(mio) && qxtest::fueraDeSitio(d).isEmpty();
        };
        QCOMPARE(d->height(), std::min(alto, v.height()));
        QTRY_VERIFY(enSitio());
        // The window changes size under it: capped again, or its size given back.
        v.resize(ventana.height() > 640 ? QSize(884, 561) : QSize(1100, 800));
        QTRY_COMPARE(d->height(), std::min(alto == 640 ? 561 : 640, v.height()));
        QTRY_VERIFY(enSitio());
        delete d;

        auto *fija = new DialogRedondeado(&v, 16);
        auto *alta = new QWidget(fija);
        alta->setFixedHeight(v.height() + 50);
        fija->contenido()->addWidget(alta);
        fija->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(fija));
        QVERIFY(fija->height() >= alta->height());
        delete fija;
    }

    // The gallery's check of a dialog's place: centred over its window it is in place;
    // moved off the centre, it is told.
    void fueraDeSitioSeVe() {
        QWidget ventana;
        ventana.resize(500, 360);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        auto *d = new DialogRedondeado(&ventana, 16);
        d->contenido()->addWidget(new QLabel(QStringLiteral("Hola"), d));
        d->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(d));
        QTRY_COMPARE(qxtest::fueraDeSitio(d), QString());
        const QPoint otro = d->pos() + QPoint(0, 40);
        d->setProperty("qxSitio", otro);  // where it keeps itself while shown
        d->move(otro);
        QTRY_COMPARE(d->pos(), otro);
        QTRY_VERIFY(!qxtest::fueraDeSitio(d).isEmpty());
        delete d;
    }

    // A window of its own opened from a sheet that closes on a tap outside (a popup)
    // finds the sheet still open under it, whichever window it is and however it is shown,
    // and takes taps itself: the toolkit closes every popup as another window shows. Closed,
    // it leaves the sheet open.
    void ventanaPropiaSobreHoja_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("modal");
        QTest::newRow("diálogo modal") << "dialogo" << true;
        QTest::newRow("diálogo sin modalidad") << "dialogo" << false;
        QTest::newRow("archivos") << "archivos" << true;
        QTest::newRow("mensaje") << "mensaje" << true;
        QTest::newRow("ventana") << "ventana" << false;
    }
    void ventanaPropiaSobreHoja() {
        QFETCH(QString, tipo);
        QFETCH(bool, modal);
        QWidget ventana;
        ventana.resize(600, 400);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        QPointer<DialogRedondeado> hoja = new DialogRedondeado(&ventana, 20, true);
        auto *boton = new QPushButton(QStringLiteral("Ver"), hoja);
        hoja->contenido()->addWidget(boton);
        QSignalSpy terminada(hoja.data(), &QDialog::finished);
        hoja->abrir();
        QVERIFY(QTest::qWaitForWindowExposed(hoja));
        QCOMPARE(hoja->windowType(), Qt::Popup);
        QPointer<QWidget> encima;
        if (tipo == QLatin1String("archivos"))
            encima = new QFileDialog(boton, QStringLiteral("Abrir"));
        else if (tipo == QLatin1String("mensaje"))
            encima = new QMessageBox(QMessageBox::Information, QStringLiteral("Aviso"),
                                     QStringLiteral("Hola"), QMessageBox::Ok, boton);
        else if (tipo == QLatin1String("dialogo"))
            encima = new QDialog(boton, Qt::FramelessWindowHint);
        else
            encima = new QWidget(boton, Qt::Window);
        if (auto *d = qobject_cast<QDialog *>(encima.data()); d && modal)
            d->open();
        else
            encima->show();
        QVERIFY(qxtest::esperarColocada(encima));
        qxtest::procesarEventos(20);
        QVERIFY(hoja && hoja->isVisible());
        QCOMPARE(terminada.count(), 0);
        // No popup keeps the taps: the new window has them.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        encima->close();
        delete encima.data();
        qxtest::procesarEventos(20);
        QVERIFY(hoja && hoja->isVisible());
        QCOMPARE(terminada.count(), 0);
        delete hoja.data();
    }

    // A sheet's grab handle is the first thing in it, centred.
    void asaArriba() {
        QWidget ventana;
        auto *d = new DialogRedondeado(&ventana, 20);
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

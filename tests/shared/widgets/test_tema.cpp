// The two looks: bundled fonts, palette roles the components read, and the style sheet
// as it renders on the standard widgets.

#include "core/platform/fuentes.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/soporte.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace qx;

namespace {

bool parecidoTema(QColor a, QColor b, int tolerancia = 6) {
    return qAbs(a.red() - b.red()) <= tolerancia && qAbs(a.green() - b.green()) <= tolerancia &&
           qAbs(a.blue() - b.blue()) <= tolerancia;
}

QString hex(QColor c) { return c.name(QColor::HexArgb); }

// The image plugins this process has loaded, by the files mapped into it.
QStringList pluginsDeImagen() {
    QFile mapas(QStringLiteral("/proc/self/maps"));
    if (!mapas.open(QIODevice::ReadOnly)) return {};
    QStringList r;
    for (const QByteArray &linea : mapas.readAll().split('\n'))
        if (linea.contains("/imageformats/")) r << QString::fromUtf8(linea.mid(linea.indexOf('/')));
    r.removeDuplicates();
    return r;
}

// `arriba` over the opaque `abajo`.
QColor sobre(QColor abajo, QColor arriba) {
    const qreal a = arriba.alphaF();
    return QColor::fromRgbF(abajo.redF() * (1 - a) + arriba.redF() * a,
                            abajo.greenF() * (1 - a) + arriba.greenF() * a,
                            abajo.blueF() * (1 - a) + arriba.blueF() * a);
}

}  // namespace

class TestTema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The fonts live in a resource object inside the test support archive; naming
        // its initialiser makes the linker keep it.
        Q_INIT_RESOURCE(quexal_fonts);
    }

    void init() {
        // A style sheet that Qt cannot parse only shows up as a warning.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("(?i)parse|stylesheet")));
    }

    // A search field with its clear button, shown in the look, loads none of Qt's image
    // plugins (nor their libraries): its picture is Qt's own PNG, read as such.
    void buscadorSinPluginsDeImagen() {
        if (!QFile::exists(QStringLiteral("/proc/self/maps")))
            QSKIP("sin /proc/self/maps no se ve qué bibliotecas hay cargadas");
        if (!pluginsDeImagen().isEmpty()) QSKIP("otra prueba de este proceso ya leyó imágenes");
        QXTheme::light().aplicar();
        QWidget ventana;
        auto *campo = new QLineEdit(&ventana);
        campo->setClearButtonEnabled(true);
        campo->setText(QStringLiteral("café"));
        ventana.resize(300, 60);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        ventana.grab();
        QVERIFY2(pluginsDeImagen().isEmpty(), qPrintable(pluginsDeImagen().join(u'\n')));
    }

    // ...and it is the very picture Fusion draws, in both looks.
    void botonBorrarComoFusion_data() { qxtest::filasTemas(); }
    void botonBorrarComoFusion() {
        QFETCH(bool, oscuro);
        (oscuro ? QXTheme::dark() : QXTheme::light()).aplicar();
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon esperado = fusion->standardIcon(QStyle::SP_LineEditClearButton);
        const QIcon visto = QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton);
        QVERIFY(!esperado.isNull());
        QCOMPARE(visto.availableSizes(), esperado.availableSizes());
        for (const int lado : {16, 24, 32}) {
            const QImage a = visto.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage b = esperado.pixmap(lado).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(a.size(), b.size());
            QVERIFY2(a == b, qPrintable(QString::number(lado)));
        }
        QCOMPARE(QApplication::style()->standardPixmap(QStyle::SP_LineEditClearButton).toImage(),
                 fusion->standardPixmap(QStyle::SP_LineEditClearButton).toImage());
    }

    // The look brings in the families its style sheet names, the sign-in's, and no other
    // (a start loads neither the figures' font nor a printed one); a font asked for
    // brings in its family; all of them come afterwards, each file once, in the same list
    // as ever.
    void unaFamiliaSinLasDemas() {
        if (QFontDatabase::families().contains(familias::nunito))
            QSKIP("otra prueba de este proceso ya registró todas las fuentes");
        QXTheme::light().aplicar();
        for (const QString &f : {familias::spaceGrotesk, familias::dmSans})
            QVERIFY2(QFontDatabase::families().contains(f), qPrintable(f));
        QVERIFY(!QFontDatabase::families().contains(familias::dmMono));
        QCOMPARE(QFontInfo(fuente(familias::dmMono, 20, 500)).family(), familias::dmMono);
        QCOMPARE(QFontDatabase::styles(familias::dmMono).size(), 2);
        registrarFamilia(familias::dmMono);
        QCOMPARE(QFontDatabase::styles(familias::dmMono).size(), 2);
        QVERIFY(!QFontDatabase::families().contains(familias::nunito));
        QVERIFY(!QFontDatabase::families().contains(familias::notoSans));
        const QStringList todas = registrarFuentes();
        QCOMPARE(todas.value(0), familias::dmMono);  // files in name order, as ever
        for (const QString &f :
             {familias::dmSans, familias::notoSans, familias::nunito, familias::spaceGrotesk})
            QVERIFY2(todas.contains(f) && QFontDatabase::families().contains(f), qPrintable(f));
        QCOMPARE(QFontDatabase::styles(familias::dmMono).size(), 2);
    }

    void fuentesRegistradasUnaVez() {
        const QStringList primeras = registrarFuentes();
        for (const QString &f : {familias::nunito, familias::notoSans, familias::spaceGrotesk,
                                 familias::dmSans, familias::dmMono}) {
            QVERIFY2(primeras.contains(f),
                     qPrintable(f + QStringLiteral(" no registrada: ") + primeras.join(u',')));
            QVERIFY2(QFontDatabase::families().contains(f), qPrintable(f));
        }
        const QStringList estilos = QFontDatabase::styles(familias::dmSans);
        QCOMPARE(registrarFuentes(), primeras);
        QCOMPARE(QFontDatabase::styles(familias::dmSans), estilos);
    }

    void pesosEstaticos_data() {
        QTest::addColumn<QString>("familia");
        QTest::addColumn<int>("peso");
        QTest::newRow("DM Sans 400") << familias::dmSans << 400;
        QTest::newRow("DM Sans 500") << familias::dmSans << 500;
        QTest::newRow("DM Sans 600") << familias::dmSans << 600;
        QTest::newRow("DM Sans 800") << familias::dmSans << 800;
        QTest::newRow("Space Grotesk 600") << familias::spaceGrotesk << 600;
        QTest::newRow("Space Grotesk 700") << familias::spaceGrotesk << 700;
        QTest::newRow("DM Mono 500") << familias::dmMono << 500;
        QTest::newRow("Nunito 800") << familias::nunito << 800;
        QTest::newRow("Noto Sans 700") << familias::notoSans << 700;
    }
    void pesosEstaticos() {
        QFETCH(QString, familia);
        QFETCH(int, peso);
        // Each weight comes from its own file: the font asked for is the one drawn,
        // not a synthetic bold of the regular face.
        const QFontInfo info(fuente(familia, 20, peso));
        QCOMPARE(info.family(), familia);
        QCOMPARE(info.weight(), peso);
        QCOMPARE(info.pixelSize(), 20);
    }

    void paleta_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("color");
        QTest::newRow("claro ventana")
            << false << int(QPalette::Window) << QStringLiteral("#fff4f3ee");
        QTest::newRow("claro superficie")
            << false << int(QPalette::Base) << QStringLiteral("#ffffffff");
        QTest::newRow("claro texto") << false << int(QPalette::Text) << QStringLiteral("#ff1a1a2e");
        QTest::newRow("claro texto ventana")
            << false << int(QPalette::WindowText) << QStringLiteral("#ff1a1a2e");
        QTest::newRow("claro acento")
            << false << int(QPalette::Highlight) << QStringLiteral("#ffe8533a");
        QTest::newRow("claro contenedor")
            << false << int(QPalette::AlternateBase) << QStringLiteral("#fff0efe8");
        QTest::newRow("oscuro ventana")
            << true << int(QPalette::Window) << QStringLiteral("#ff0f1117");
        QTest::newRow("oscuro superficie")
            << true << int(QPalette::Base) << QStringLiteral("#ff181920");
        QTest::newRow("oscuro texto") << true << int(QPalette::Text) << QStringLiteral("#ffe8e8e0");
        QTest::newRow("oscuro acento")
            << true << int(QPalette::Highlight) << QStringLiteral("#ffe8533a");
        QTest::newRow("oscuro contenedor")
            << true << int(QPalette::AlternateBase) << QStringLiteral("#ff1e1f28");
    }
    void paleta() {
        QFETCH(bool, oscuro);
        QFETCH(int, rol);
        QFETCH(QString, color);
        const QPalette p = QXTheme::segun(oscuro).paleta();
        QCOMPARE(hex(p.color(QPalette::Active, QPalette::ColorRole(rol))), color);
    }

    void cambioDeTemaConVentanasAbiertas() {
        QXTheme::light().aplicar();
        QWidget raiz;
        auto *col = new QVBoxLayout(&raiz);
        auto *card = new QFrame(&raiz);
        card->setProperty("qxCard", true);
        card->setFixedSize(120, 60);
        auto *hijo = new QWidget(card);
        col->addWidget(card);
        raiz.resize(200, 120);
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        QVERIFY(!QXTheme::de(hijo).oscuro());
        // Switching the look reaches widgets already shown and styled.
        QXTheme::dark().aplicar();
        QVERIFY(QXTheme::de(hijo).oscuro());
        QCOMPARE(hijo->palette().color(QPalette::Window), QXTheme::dark().colores().fondo);
        QImage img = raiz.grab().toImage();
        QVERIFY(parecidoTema(img.pixelColor(card->geometry().center()),
                             QXTheme::dark().colores().surface));
        QVERIFY(parecidoTema(img.pixelColor(2, 2), QXTheme::dark().colores().fondo));
        QXTheme::light().aplicar();
        QVERIFY(!QXTheme::de(hijo).oscuro());
        QCOMPARE(hijo->palette().color(QPalette::Window), QXTheme::light().colores().fondo);
        img = raiz.grab().toImage();
        QVERIFY(parecidoTema(img.pixelColor(card->geometry().center()),
                             QXTheme::light().colores().surface));
    }

    // A menu's disabled item is drawn faint, in both looks: its ink stands out from the
    // menu far less than an enabled item's.
    // Also a menu that hangs from a button or a sheet with a style sheet of its own (the
    // workshop's tracking menu, a sheet's tinted text), which the menu inherits.
    void menuConOpcionApagada_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QString>("estiloPadre");
        for (bool oscuro : {false, true}) {
            const char *tema = oscuro ? "oscuro" : "claro";
            QTest::addRow("%s suelto", tema) << oscuro << QString();
            QTest::addRow("%s bajo botón con estilo", tema)
                << oscuro
                << QStringLiteral("QPushButton { color: #0891B2; font-weight: 700; }"
                                  " QPushButton::menu-indicator { image: none; width: 0; }");
            QTest::addRow("%s bajo hoja con color", tema)
                << oscuro << QStringLiteral("color: #0891B2; font-size: 13px;");
        }
    }
    void menuConOpcionApagada() {
        QFETCH(bool, oscuro);
        QFETCH(QString, estiloPadre);
        const QXTheme &tema = QXTheme::segun(oscuro);
        tema.aplicar();
        QPushButton padre(QStringLiteral("Seguimiento online"));
        padre.setStyleSheet(estiloPadre);
        QMenu &menu = *new QMenu(estiloPadre.isEmpty() ? nullptr : &padre);
        std::unique_ptr<QMenu> suelto(estiloPadre.isEmpty() ? &menu : nullptr);
        QAction *activa = menu.addAction(QStringLiteral("Copiar enlace"));
        QAction *apagada = menu.addAction(QStringLiteral("Enviar por correo"));
        apagada->setEnabled(false);
        menu.popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage img = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const auto tinta = [&](QAction *a) {
            return qxtest::contraste::medir(img, menu.actionGeometry(a)).razon;
        };
        const double enCuerpo = tinta(activa), enApagada = tinta(apagada);
        QVERIFY2(enCuerpo >= 4.5, qPrintable(QString::number(enCuerpo)));
        QVERIFY2(enApagada < enCuerpo / 2,
                 qPrintable(QStringLiteral("%1 frente a %2").arg(enApagada).arg(enCuerpo)));
        menu.close();
    }

    // Scrollbars in both looks: no arrow buttons, a thin track, and a handle that shows
    // against the window it scrolls.
    void barrasDeDesplazamiento_data() { qxtest::filasTemas(); }
    void barrasDeDesplazamiento() {
        QFETCH(bool, oscuro);
        const QXTheme &tema = QXTheme::segun(oscuro);
        tema.aplicar();
        QScrollArea area;
        area.resize(200, 200);
        auto *contenido = new QWidget;
        contenido->setFixedSize(600, 800);
        area.setWidget(contenido);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        for (QScrollBar *barra : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
            QVERIFY(barra->isVisible());
            QStyleOptionSlider op;
            op.initFrom(barra);
            op.orientation = barra->orientation();
            op.minimum = barra->minimum();
            op.maximum = barra->maximum();
            op.sliderPosition = barra->sliderPosition();
            op.sliderValue = barra->value();
            op.pageStep = barra->pageStep();
            op.singleStep = barra->singleStep();
            for (const auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
                QVERIFY2(
                    barra->style()->subControlRect(QStyle::CC_ScrollBar, &op, sub, barra).isEmpty(),
                    "a scrollbar still has an arrow button");
            const int grosor =
                barra->orientation() == Qt::Vertical ? barra->width() : barra->height();
            QCOMPARE(grosor, 10);
        }
        // The handle sits at the top (nothing scrolled); the track is clear, so the handle is
        // compared with the page beside it.
        const QImage img = area.grab().toImage();
        QScrollBar *vertical = area.verticalScrollBar();
        const QRect barra(vertical->mapTo(&area, QPoint(0, 0)), vertical->size());
        const int x = barra.center().x();
        const QRgb pagina = img.pixel(barra.left() - 20, barra.top() + 10);
        bool seVe = false;
        for (int y = barra.top() + 4; y < barra.top() + 30 && !seVe; ++y)
            seVe = qAbs(qGray(img.pixel(x, y)) - qGray(pagina)) > 20;
        QVERIFY2(seVe, "the handle does not show against the page");
    }

    // An unchecked check box and radio button show their outline at 3:1 or more on the
    // page and on a card, in both looks.
    void contornoDeCasillas_data() { qxtest::filasTemas(); }
    void contornoDeCasillas() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        QWidget ventana;
        auto *capa = new QVBoxLayout(&ventana);
        auto *tarjeta = new QFrame;
        tarjeta->setAutoFillBackground(true);
        tarjeta->setBackgroundRole(QPalette::Base);
        auto *enTarjeta = new QVBoxLayout(tarjeta);
        for (QVBoxLayout *donde : {capa, enTarjeta}) {
            donde->addWidget(new QCheckBox(QStringLiteral("Tiene cajón portamonedas")));
            donde->addWidget(new QRadioButton(QStringLiteral("Quitar PIN")));
        }
        capa->addWidget(tarjeta);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
        const QImage img = ventana.grab().toImage();
        QStringList faltas;
        for (const qxtest::FaltaContraste &f : qxtest::faltasDeContorno(&ventana, img))
            faltas << f.linea;
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QStringLiteral("; "))));
        QCOMPARE(ventana.findChildren<QCheckBox *>().size(), 2);
    }

    void hojaDeEstilo_data() { qxtest::filasTemas(); }
    void hojaDeEstilo() {
        QFETCH(bool, oscuro);
        const QXTheme &tema = QXTheme::segun(oscuro);
        const EsquemaColores &c = tema.colores();
        tema.aplicar();
        QWidget raiz;
        auto *col = new QVBoxLayout(&raiz);
        col->setContentsMargins(20, 20, 20, 20);
        col->setSpacing(20);
        auto *boton = new QPushButton(QStringLiteral("Guardar"), &raiz);
        auto *texto = new QPushButton(QStringLiteral("Cancelar"), &raiz);
        texto->setProperty("qxVariante", QStringLiteral("texto"));
        auto *card = new QFrame(&raiz);
        card->setProperty("qxCard", true);
        card->setFixedSize(200, 80);
        auto *campo = new QLineEdit(&raiz);
        auto *otro = new QLineEdit(&raiz);
        // Faint buttons ("Cerrar", "✕") on the window and on a card.
        auto *tenue = new QPushButton(QStringLiteral("Cerrar"), &raiz);
        tenue->setObjectName(QStringLiteral("tenueVentana"));
        auto *tarjetaTenue = new QFrame(&raiz);
        tarjetaTenue->setProperty("qxCard", true);
        auto *enTarjeta = new QPushButton(QStringLiteral("Cerrar"), tarjetaTenue);
        enTarjeta->setObjectName(QStringLiteral("tenueTarjeta"));
        (new QVBoxLayout(tarjetaTenue))->addWidget(enTarjeta);
        for (QPushButton *b : {tenue, enTarjeta})
            b->setProperty("qxVariante", QStringLiteral("tenue"));
        for (QWidget *w : {static_cast<QWidget *>(boton), static_cast<QWidget *>(texto),
                           static_cast<QWidget *>(card), static_cast<QWidget *>(campo),
                           static_cast<QWidget *>(otro), static_cast<QWidget *>(tenue),
                           static_cast<QWidget *>(tarjetaTenue)})
            col->addWidget(w);
        raiz.resize(360, 620);
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        raiz.activateWindow();
        campo->setFocus();
        QTRY_VERIFY(campo->hasFocus());

        const QImage img = raiz.grab().toImage();
        auto en = [&](QWidget *w, QPoint p) { return img.pixelColor(w->mapTo(&raiz, p)); };
        // Raised button: accent fill with radius 10 (the very corner is the background).
        QVERIFY2(parecidoTema(en(boton, QPoint(12, boton->height() / 2)), c.primary),
                 qPrintable(hex(en(boton, QPoint(12, 8)))));
        QVERIFY(parecidoTema(en(boton, QPoint(0, 0)), c.fondo));
        QVERIFY(boton->sizeHint().height() >= 40);  // 12 above and below the label
        // Text button: no fill.
        QVERIFY(parecidoTema(en(texto, QPoint(4, texto->height() / 2)), c.fondo));
        // Card: surface inside, 1 px outline border, rounded corner.
        QVERIFY(parecidoTema(en(card, QPoint(100, 40)), c.surface));
        QVERIFY(parecidoTema(en(card, QPoint(0, 0)), c.fondo));
        // Text fields: filled, accent border 2 px only with focus.
        const QColor relleno = sobre(c.fondo, tema.rellenoCampo());
        QVERIFY2(parecidoTema(en(campo, QPoint(30, campo->height() / 2)), relleno, 3),
                 qPrintable(hex(en(campo, QPoint(30, campo->height() / 2)))));
        QVERIFY2(parecidoTema(en(campo, QPoint(30, 0)), c.primary, 12),
                 qPrintable(hex(en(campo, QPoint(30, 0)))));
        QVERIFY2(parecidoTema(en(campo, QPoint(30, 1)), c.primary, 12),
                 qPrintable(hex(en(campo, QPoint(30, 1)))));
        QVERIFY(!parecidoTema(en(otro, QPoint(30, 0)), c.primary, 60));
        QVERIFY(campo->sizeHint().height() >= 44);  // 12 above and below the text
        // Faint, and still read.
        qxtest::exigirLegibles(&raiz, img, {QStringLiteral("tenue*")});
    }

    void estilosDeTexto_data() {
        QTest::addColumn<int>("estilo");
        QTest::addColumn<QString>("familia");
        QTest::addColumn<int>("px");
        QTest::addColumn<int>("peso");
        QTest::addColumn<double>("opacidad");
        QTest::newRow("bodyLarge")
            << int(EstiloTexto::BodyLarge) << familias::dmSans << 15 << 400 << 1.0;
        QTest::newRow("bodyMedium")
            << int(EstiloTexto::BodyMedium) << familias::dmSans << 13 << 400 << 0.70;
        QTest::newRow("displayMedium")
            << int(EstiloTexto::DisplayMedium) << familias::spaceGrotesk << 26 << 700 << 1.0;
        QTest::newRow("labelSmall")
            << int(EstiloTexto::LabelSmall) << familias::dmSans << 11 << 500 << 0.40;
        QTest::newRow("titleLarge")
            << int(EstiloTexto::TitleLarge) << familias::spaceGrotesk << 18 << 600 << 1.0;
        QTest::newRow("titleMedium")
            << int(EstiloTexto::TitleMedium) << familias::spaceGrotesk << 15 << 600 << 1.0;
    }
    void estilosDeTexto() {
        QFETCH(int, estilo);
        QFETCH(QString, familia);
        QFETCH(int, px);
        QFETCH(int, peso);
        QFETCH(double, opacidad);
        for (const QXTheme *tema : {&QXTheme::light(), &QXTheme::dark()}) {
            const QFontInfo info(tema->fuente(EstiloTexto(estilo)));
            QCOMPARE(info.family(), familia);
            QCOMPARE(info.pixelSize(), px);
            QCOMPARE(info.weight(), peso);
            const QColor color = tema->colorTexto(EstiloTexto(estilo));
            QCOMPARE(color.rgb(), tema->colores().onSurface.rgb());
            QVERIFY(qAbs(color.alphaF() - opacidad) < 0.01);
        }
    }

    // The contrast measure against WCAG's own figures, and the two ways a colour of its
    // own is made to read: a text on a fill, a data colour on the page.
    void contraste_data() {
        QTest::addColumn<QColor>("texto");
        QTest::addColumn<QColor>("fondo");
        QTest::addColumn<double>("razon");
        QTest::newRow("negro sobre blanco") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("igual") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << 1.0;
        QTest::newRow("gris medio") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("translúcido") << QColor(0, 0, 0, 0) << QColor(Qt::white) << 1.0;
    }
    void contraste() {
        QFETCH(QColor, texto);
        QFETCH(QColor, fondo);
        QFETCH(double, razon);
        QVERIFY2(qAbs(razonContraste(texto, fondo) - razon) < 0.01,
                 qPrintable(QString::number(razonContraste(texto, fondo))));
    }

    void legibles_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("fondo");
        // A dark navy family on the dark page, a light grey "Todas" chip, a yellow on white.
        QTest::newRow("marino sobre oscuro")
            << QColor(0x12, 0x34, 0x56) << QColor(0x0F, 0x11, 0x17);
        QTest::newRow("gris claro") << QColor(0xE8, 0xE8, 0xE0, 190) << QColor(0x0F, 0x11, 0x17);
        QTest::newRow("amarillo sobre claro")
            << QColor(0xFF, 0xD6, 0x00) << QColor(0xF4, 0xF3, 0xEE);
        QTest::newRow("ya se lee") << QColor(0x1A, 0x1A, 0x2E) << QColor(Qt::white);
    }
    void legibles() {
        QFETCH(QColor, color);
        QFETCH(QColor, fondo);
        const QColor c = legibleSobre(color, fondo);
        QVERIFY(razonContraste(c, fondo) >= 4.5);
        QCOMPARE(c.alpha(), 255);
        const QColor relleno = legibleSobre(color, fondo, 3.0);
        QVERIFY(razonContraste(textoSobre(relleno), relleno) >= 4.5);
    }

    // The one fill under white text: the module colours the screens fill with (buttons, chips,
    // pills) read at 5:1 with pure white (4.5:1 once the letters' edges are antialiased), a
    // light or faint colour is deepened in its own hue no
    // further than that needs, a colour that already reads stays, and the brand's fills keep
    // the look the raised buttons give them.
    void rellenoBajoBlanco_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("espera");  // "marca", "queda" or "oscurece"
        QTest::newRow("acento") << QColor(0xE8, 0x53, 0x3A) << "marca";
        QTest::newRow("secundario") << QColor(0x1A, 0x91, 0x6E) << "marca";
        QTest::newRow("error") << QColor(0xE2, 0x4B, 0x4A) << "marca";
        QTest::newRow("ámbar") << QColor(0xB0, 0x7D, 0x04) << "oscurece";
        QTest::newRow("verde azulado") << QColor(0x0D, 0x94, 0x88) << "oscurece";
        QTest::newRow("cian") << QColor(0x08, 0x91, 0xB2) << "oscurece";
        QTest::newRow("naranja") << QColor(0xF5, 0x7C, 0x00) << "oscurece";
        QTest::newRow("naranja de chip") << QColor(0xE0, 0x7B, 0x00) << "oscurece";
        QTest::newRow("violeta de pedidos") << QColor(0x8B, 0x5C, 0xF6) << "oscurece";
        QTest::newRow("gris pizarra") << QColor(0x94, 0xA3, 0xB8) << "oscurece";
        QTest::newRow("tinte claro") << QColor(0xFD, 0xE6, 0x8A) << "oscurece";
        QTest::newRow("naranja translúcido") << QColor(0xF5, 0x7C, 0x00, 90) << "oscurece";
        QTest::newRow("violeta de rol") << QColor(0x78, 0x64, 0xC8) << "oscurece";
        QTest::newRow("índigo") << QColor(0x5C, 0x6B, 0xC0) << "oscurece";
        QTest::newRow("verde de stock") << QColor(0x04, 0x78, 0x57) << "queda";
        QTest::newRow("marino") << QColor(0x1E, 0x3A, 0x8A) << "queda";
    }
    void rellenoBajoBlanco() {
        QFETCH(QColor, color);
        QFETCH(QString, espera);
        const QColor r = qx::rellenoBajoBlanco(color);
        if (espera != QLatin1String("oscurece")) {
            QCOMPARE(r, color);
            return;
        }
        const double razon = razonContraste(Qt::white, r);
        QCOMPARE(r.alpha(), 255);
        QVERIFY2(razon >= 5.0 && razon < 5.1, qPrintable(r.name() + ' ' + QString::number(razon)));
        // The same hue, only darker than the colour as it shows on white.
        const QColor visto = sobre(Qt::white, color);
        QVERIFY2(qAbs(r.hslHueF() - visto.hslHueF()) < 0.01, qPrintable(r.name()));
        QVERIFY(r.lightnessF() < visto.lightnessF());
        // The 8-bit colour a style sheet is given is the one that reads.
        QCOMPARE(QColor(r.name()), r);
    }

    // The text roles read on every page colour of their look, with room for the thinned
    // edges of small text; a faint text never falls below the secondary one.
    void rolesDeTexto_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::newRow("claro") << false;
        QTest::newRow("oscuro") << true;
    }
    void rolesDeTexto() {
        QFETCH(bool, oscuro);
        const QXTheme &t = QXTheme::segun(oscuro);
        const EsquemaColores &c = t.colores();
        for (const QColor &fondo : {c.surface, c.fondo, c.surfaceContainerHighest}) {
            QVERIFY2(razonContraste(c.onSurfaceVariant, fondo) >= 5.5, qPrintable(fondo.name()));
            QVERIFY2(razonContraste(c.primaryTexto, fondo) >= 4.5, qPrintable(fondo.name()));
            QVERIFY2(razonContraste(c.secondaryTexto, fondo) >= 4.5, qPrintable(fondo.name()));
            for (const qreal op : {0.3, 0.45, 0.55, 0.65, 0.8, 1.0})
                QVERIFY2(razonContraste(t.textoAtenuado(op), fondo) + 0.01 >=
                             razonContraste(c.onSurfaceVariant, fondo),
                         qPrintable(QString::number(op)));
        }
        QCOMPARE(t.textoAtenuado(1.0), c.onSurface);
        QCOMPARE(t.textoAtenuado(0.5), c.onSurfaceVariant);
    }

    // The gallery's check on small pictures: a text on a page, in the picture as drawn.
    // The brand look's own pairs pass and nothing else below the ratio does; a text on a
    // round badge is measured on the badge, a text on a rounded fill on the fill.
    void comprobacionDeContraste_data() {
        QTest::addColumn<QString>("estilo");
        QTest::addColumn<QString>("pagina");
        // A square badge of this side; 0: a wide label; -1: a small boxed key whose middle
        // lies below the page's edge, only its top in sight (a row scrolled half out); -2: a
        // wide label under a dark notice laid over it.
        QTest::addColumn<int>("lado");
        QTest::addColumn<bool>("falta");
        QTest::addColumn<QString>("texto");  // empty: a plain word (a letter on a badge)
        const auto fila = [](const char *n, const char *estilo, const char *pagina, int lado,
                             bool falta, const char *texto = "") {
            QTest::newRow(n) << QString::fromLatin1(estilo) << QString::fromLatin1(pagina) << lado
                             << falta << QString::fromUtf8(texto);
        };
        fila("gris a medias", "color: #81818c; background: #ffffff; font-size: 13px;", "#ffffff", 0,
             true);
        fila("gris que se lee", "color: #5c5c68; background: #f0efe8; font-size: 13px;", "#f0efe8",
             0, false);
        fila("blanco sobre acento", "color: white; background: #e8533a; font-size: 14px;",
             "#ffffff", 0, false);
        fila("blanco sobre error", "color: white; background: #e24b4a; font-size: 14px;", "#ffffff",
             0, false);
        fila("blanco sobre cian", "color: white; background: #0891b2; font-size: 14px;", "#ffffff",
             0, true);
        fila("acento sobre la página", "color: #e8533a; background: #f4f3ee; font-size: 14px;",
             "#f4f3ee", 0, true);
        fila("violeta sobre su tinte", "color: #7864c8; background: #f2f0fa; font-size: 13px;",
             "#ffffff", 0, false);
        fila("gris sobre el tinte violeta", "color: #8a8a8a; background: #f2f0fa; font-size: 13px;",
             "#ffffff", 0, true);
        fila("etiqueta pequeña", "color: #9d9ca1; background: #f4f3ee; font-size: 11px;", "#f4f3ee",
             0, false);
        fila("etiqueta pequeña oscura", "color: #666767; background: #0f1117; font-size: 11px;",
             "#0f1117", 0, false);
        fila("ese gris en texto normal", "color: #9d9ca1; background: #f4f3ee; font-size: 13px;",
             "#f4f3ee", 0, true);
        fila("avatar verde",
             "color: #1a916e; background: #e4f2ee; border-radius: 20px;"
             " font-size: 16px; font-weight: 700;",
             "#f4f3ee", 40, false);
        fila("avatar gris",
             "color: #9a9aa0; background: #e4f2ee; border-radius: 20px;"
             " font-size: 16px; font-weight: 700;",
             "#f4f3ee", 40, true);
        fila("botón de error en oscuro",
             "color: white; background: #e24b4a; border-radius: 12px; font-size: 14px;", "#181920",
             0, false);
        // A colour emoji is a picture in its own colours: alone it is not read as text; beside
        // words, the words are measured in their colour, not the emoji's darkest pixel.
        fila("emoji solo", "color: white; background: #166dba; font-size: 16px;", "#ffffff", 0,
             false, "🪑");
        fila("emoji y letras blancas sobre acento",
             "color: white; background: #e8533a; font-size: 14px;", "#ffffff", 0, false,
             "🖨 Probar");
        fila("emoji y letras grises", "color: #9a9aa0; background: #ffffff; font-size: 14px;",
             "#ffffff", 0, true, "🖨 Probar");
        // A boxed key scrolled half out of sight shows its border, not its sign.
        fila("caja cortada por el borde",
             "color: #1a1a1a; border: 1px solid #d9d9d5; font-size: 15px;", "#f4f3ee", -1, false,
             "+");
        fila("tapada por un aviso", "color: #1a1a1a; background: #ffffff; font-size: 14px;",
             "#ffffff", -2, false);
        fila("caja entera con su borde",
             "color: #d9d9d5; border: 1px solid #d9d9d5; font-size: 15px;", "#f4f3ee", 0, true,
             "+");
    }
    void comprobacionDeContraste() {
        QFETCH(QString, estilo);
        QFETCH(QString, pagina);
        QFETCH(int, lado);
        QFETCH(bool, falta);
        QFETCH(QString, texto);
        QWidget raiz;
        raiz.setObjectName(QStringLiteral("raizContraste"));
        raiz.setStyleSheet(QStringLiteral("QWidget#raizContraste { background: %1; }").arg(pagina));
        raiz.resize(240, 80);
        if (texto.isEmpty())
            texto = lado > 0 ? QStringLiteral("M") : QStringLiteral("Texto de prueba");
        auto *l = new QLabel(texto, &raiz);
        l->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(estilo));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(lado > 0 ? QRect(20, 20, lado, lado)
                                : (lado == -1 ? QRect(20, 74, 24, 24) : QRect(20, 20, 180, 36)));
        if (lado == -2) {
            auto *aviso = new QWidget(&raiz);
            aviso->setObjectName(QStringLiteral("avisoEncima"));
            aviso->setStyleSheet(QStringLiteral("QWidget#avisoEncima { background: #323232; }"));
            aviso->setAttribute(Qt::WA_StyledBackground);
            aviso->setGeometry(10, 10, 220, 60);
        }
        raiz.show();
        QVERIFY(QTest::qWaitForWindowExposed(&raiz));
        const QImage img = raiz.grab().toImage();
        const QList<qxtest::FaltaContraste> faltas = qxtest::faltasDeContraste(&raiz, img);
        QStringList lineas;
        for (const auto &f : faltas) lineas << f.linea;
        QVERIFY2(faltas.isEmpty() != falta, qPrintable(lineas.join(QLatin1Char('\n'))));
    }

    // Every gallery test fails on a text that falls short; no other test does.
    void galeriaEstricta_data() {
        QTest::addColumn<QString>("prueba");
        QTest::addColumn<bool>("estricta");
        QTest::newRow("de la lista") << QStringLiteral("test_galeria_clientes") << true;
        QTest::newRow("otra de la galería") << QStringLiteral("test_galeria_tpv") << true;
        QTest::newRow("no es de la galería") << QStringLiteral("test_tema") << false;
    }
    void galeriaEstricta() {
        QFETCH(QString, prueba);
        QFETCH(bool, estricta);
        const QByteArray antes = qgetenv("QUEXAL_PRUEBA");
        qputenv("QUEXAL_PRUEBA", prueba.toUtf8());
        const bool es = qxtest::galeriaEstricta();
        qputenv("QUEXAL_PRUEBA", antes);
        QCOMPARE(es, estricta);
    }
};

QTEST_MAIN(TestTema)
#include "test_tema.moc"

#include "shared/widgets/qx_theme.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/regla_de_la_rueda.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

QString css(const QColor &c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// `arriba` painted over the opaque `abajo`.
QColor mezcla(const QColor &abajo, const QColor &arriba) {
    const qreal a = arriba.alphaF();
    return QColor::fromRgbF(abajo.redF() * (1 - a) + arriba.redF() * a,
                            abajo.greenF() * (1 - a) + arriba.greenF() * a,
                            abajo.blueF() * (1 - a) + arriba.blueF() * a);
}

}  // namespace

QColor pintadoSobre(const QColor &abajo, const QColor &arriba) { return mezcla(abajo, arriba); }

QColor conOpacidad(const QColor &c, qreal opacidad) {
    QColor r = c;
    r.setAlphaF(c.alphaF() * opacidad);
    return r;
}

namespace {

double luminancia(const QColor &c) {
    const auto lineal = [](qreal v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineal(c.redF()) + 0.7152 * lineal(c.greenF()) + 0.0722 * lineal(c.blueF());
}

}  // namespace

double razonContraste(const QColor &texto, const QColor &fondo) {
    const QColor frente = mezcla(fondo, texto);
    const double la = luminancia(frente);
    const double lb = luminancia(fondo);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textoSobre(const QColor &relleno) {
    const QColor oscuro = QColor::fromRgba(0xFF1A1A2E);
    const double blanco = razonContraste(Qt::white, relleno);
    if (blanco >= 4.5) return Qt::white;
    if (razonContraste(oscuro, relleno) >= 4.5) return oscuro;
    // Mid-tone fills: whichever of pure white and black reads more.
    return blanco >= razonContraste(Qt::black, relleno) ? QColor(Qt::white) : QColor(Qt::black);
}

QColor legibleSobre(const QColor &color, const QColor &fondo, double minimo) {
    QColor c = mezcla(fondo, color);
    if (razonContraste(c, fondo) >= minimo) return c;
    const bool aclarar = luminancia(fondo) < 0.18;
    float h, s, l;
    c.getHslF(&h, &s, &l);
    for (int i = 0; i < 40 && razonContraste(c, fondo) < minimo; ++i) {
        l = aclarar ? std::min(1.0f, l + 0.025f) : std::max(0.0f, l - 0.025f);
        c = QColor::fromHslF(h, s, l);
    }
    return c;
}

QColor rellenoBajoBlanco(const QColor &color) {
    for (const QRgb propio : {colores::acento, colores::secundario, colores::error})
        if (color.rgba() == propio) return color;
    // 4.5:1 as the letters are drawn: a thin white letter's brightest pixels come out a
    // little grey from the antialiasing, so the fill is made for 5:1 against pure white.
    const auto lee = [](const QColor &c) { return razonContraste(Qt::white, c) >= 5.0; };
    const QColor opaco = QColor::fromRgb(mezcla(Qt::white, color).rgb());
    if (lee(opaco)) return opaco;
    // The lightest shade of its hue that white reads on, measured in the 8-bit colour a
    // style sheet gets: a bright colour is deepened no further than it needs.
    float h, s, l;
    opaco.getHslF(&h, &s, &l);
    const auto tono = [&](float luz) { return QColor::fromRgb(QColor::fromHslF(h, s, luz).rgb()); };
    float claro = l, oscuro = 0.0f;  // white does not read on the first, reads on the second
    for (int i = 0; i < 20; ++i) {
        const float medio = (claro + oscuro) / 2;
        (lee(tono(medio)) ? oscuro : claro) = medio;
    }
    return tono(oscuro);
}

QXTheme::QXTheme(Brillo brillo) : brillo_(brillo) {}

QXTheme QXTheme::build(Brillo brillo) {
    QXTheme t(brillo);
    const bool oscuro = brillo == Brillo::Oscuro;
    EsquemaColores &c = t.colores_;
    c.primary = QColor::fromRgba(colores::acento);
    c.onPrimary = Qt::white;
    c.secondary = QColor::fromRgba(colores::secundario);
    c.onSecondary = Qt::white;
    c.error = QColor::fromRgba(colores::error);
    c.onError = Qt::white;
    c.surface = oscuro ? QColor::fromRgba(0xFF181920) : QColor(Qt::white);
    c.onSurface = QColor::fromRgba(oscuro ? 0xFFE8E8E0 : 0xFF1A1A2E);
    c.onSurfaceVariant = QColor::fromRgba(oscuro ? 0xFFA2A2A8 : 0xFF5C5C68);
    c.primaryTexto = QColor::fromRgba(oscuro ? 0xFFF0806A : 0xFFAD351E);
    c.secondaryTexto = QColor::fromRgba(oscuro ? 0xFF2FB98F : 0xFF10704F);
    c.surfaceContainerHighest = QColor::fromRgba(oscuro ? 0xFF1E1F28 : 0xFFF0EFE8);
    c.outline = QColor::fromRgba(oscuro ? 0x12FFFFFF : 0x12000000);
    c.fondo = QColor::fromRgba(oscuro ? 0xFF0F1117 : 0xFFF4F3EE);
    return t;
}

const QXTheme &QXTheme::light() {
    static const QXTheme t = build(Brillo::Claro);
    return t;
}

const QXTheme &QXTheme::dark() {
    static const QXTheme t = build(Brillo::Oscuro);
    return t;
}

namespace {
// Set by aplicar(), read on the UI thread only.
const QXTheme *temaActual = nullptr;
}  // namespace

const QXTheme &QXTheme::actual() { return temaActual ? *temaActual : light(); }

// A widget's palette cannot tell the look: style sheet rules set their own colours (a
// transparent window colour on rounded dialogs, white text on buttons).
const QXTheme &QXTheme::de(const QWidget *) { return actual(); }

QFont QXTheme::fuente(EstiloTexto estilo) const {
    switch (estilo) {
    case EstiloTexto::BodyLarge:
        return qx::fuente(familias::dmSans, 15, 400);
    case EstiloTexto::BodyMedium:
        return qx::fuente(familias::dmSans, 13, 400);
    case EstiloTexto::DisplayMedium:
        return qx::fuente(familias::spaceGrotesk, 26, 700, -0.5);
    case EstiloTexto::LabelSmall:
        return qx::fuente(familias::dmSans, 11, 500, 0.06);
    case EstiloTexto::TitleLarge:
        return qx::fuente(familias::spaceGrotesk, 18, 600, -0.3);
    case EstiloTexto::TitleMedium:
        return qx::fuente(familias::spaceGrotesk, 15, 600);
    }
    return qx::fuente(familias::dmSans, 13, 400);
}

QColor QXTheme::colorTexto(EstiloTexto estilo) const {
    switch (estilo) {
    case EstiloTexto::BodyMedium:
        return conOpacidad(colores_.onSurface, 0.70);
    case EstiloTexto::LabelSmall:
        return conOpacidad(colores_.onSurface, 0.40);
    default:
        return colores_.onSurface;
    }
}

QColor QXTheme::textoAtenuado(qreal opacidad) const {
    const QColor c = conOpacidad(colores_.onSurface, opacidad);
    return razonContraste(c, colores_.surfaceContainerHighest) >=
                   razonContraste(colores_.onSurfaceVariant, colores_.surfaceContainerHighest)
               ? c
               : colores_.onSurfaceVariant;
}

QColor QXTheme::rellenoCampo() const {
    return oscuro() ? QColor(255, 255, 255, 10) : QColor(0, 0, 0, 10);
}

QPalette QXTheme::paleta() const {
    const EsquemaColores &c = colores_;
    // Frame shades must be opaque for the style's own drawing: the outline over the
    // surface it sits on.
    const QColor borde = mezcla(c.surface, c.outline);
    QPalette p;
    for (const auto grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool apagado = grupo == QPalette::Disabled;
        const QColor texto = apagado ? conOpacidad(c.onSurface, 0.38) : c.onSurface;
        p.setColor(grupo, QPalette::Window, c.fondo);
        p.setColor(grupo, QPalette::WindowText, texto);
        p.setColor(grupo, QPalette::Base, c.surface);
        p.setColor(grupo, QPalette::AlternateBase, c.surfaceContainerHighest);
        p.setColor(grupo, QPalette::Text, texto);
        p.setColor(grupo, QPalette::Button, c.surfaceContainerHighest);
        p.setColor(grupo, QPalette::ButtonText, texto);
        p.setColor(grupo, QPalette::BrightText, Qt::white);
        p.setColor(grupo, QPalette::Highlight, apagado ? conOpacidad(c.primary, 0.38) : c.primary);
        p.setColor(grupo, QPalette::HighlightedText, c.onPrimary);
        p.setColor(grupo, QPalette::Link, c.primary);
        p.setColor(grupo, QPalette::LinkVisited, c.primary);
        p.setColor(grupo, QPalette::ToolTipBase, c.onSurface);
        p.setColor(grupo, QPalette::ToolTipText, c.surface);
        p.setColor(grupo, QPalette::PlaceholderText, conOpacidad(c.onSurface, 0.45));
        p.setColor(grupo, QPalette::Light,
                   oscuro() ? c.surfaceContainerHighest.lighter(130) : QColor(Qt::white));
        p.setColor(grupo, QPalette::Midlight, mezcla(c.surface, conOpacidad(c.outline, 0.5)));
        p.setColor(grupo, QPalette::Mid, borde);
        p.setColor(grupo, QPalette::Dark, borde.darker(130));
        p.setColor(grupo, QPalette::Shadow, QColor(0, 0, 0, oscuro() ? 160 : 60));
    }
    return p;
}

QString QXTheme::hojaEstilo() const {
    const EsquemaColores &c = colores_;
    const QString acento = css(c.primary);
    const QString texto = css(c.onSurface);
    const QString borde = css(c.outline);
    const QString apagado = css(conOpacidad(c.onSurface, 0.38));
    const QString tenue = css(c.onSurfaceVariant);
    QString s;
    // Windows and plain dialogs on the window background; dialogs that paint their own
    // rounded shape say so with qxRedondeado and stay transparent.
    s += QStringLiteral("QMainWindow, QDialog { background-color: %1; }\n").arg(css(c.fondo));
    s += QStringLiteral("QDialog[qxRedondeado=\"true\"] { background: transparent; }\n");
    s += QStringLiteral(
             "QToolTip { background-color: %1; color: %2; border: none; padding: 4px 8px; }\n")
             .arg(texto, css(c.surface));
    // Cards.
    s += QStringLiteral("QFrame[qxCard=\"true\"] { background-color: %1; border: 1px solid %2; "
                        "border-radius: 14px; }\n")
             .arg(css(c.surface), borde);
    // Scrollbars: a thin rounded handle on a clear track, with no arrow buttons.
    s += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
             "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
             "QScrollBar::handle { background-color: %1; border-radius: 3px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { min-height: 32px; }\n"
             "QScrollBar::handle:horizontal { min-width: 32px; }\n"
             "QScrollBar::handle:hover, QScrollBar::handle:pressed { background-color: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; "
             "background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(css(conOpacidad(c.onSurface, 0.3)), css(conOpacidad(c.onSurface, 0.5)));
    // Dividers: 1 thick, taking 1 of space.
    s += QStringLiteral("QFrame[qxDivisor=\"true\"] { background-color: %1; border: none; "
                        "min-height: 1px; max-height: 1px; }\n")
             .arg(borde);
    // Top bars: window background, no elevation, titles in Space Grotesk 16 / 600.
    s += QStringLiteral("QWidget[qxBarra=\"true\"] { background-color: %1; }\n").arg(css(c.fondo));
    s += QStringLiteral("QLabel[qxTituloBarra=\"true\"] { font-family: \"%1\"; font-size: 16px; "
                        "font-weight: 600; color: %2; }\n")
             .arg(familias::spaceGrotesk, texto);
    s += QStringLiteral("QLabel[qxSecundario=\"true\"] { color: %1; }\n").arg(tenue);
    // A top bar's text button («Inicio», «Cancelar»): the box of its square buttons.
    s += QStringLiteral("QPushButton[qxVariante=\"barra\"] { background-color: %1; color: %2; "
                        "border-radius: 10px; padding: 0 14px; }\n"
                        "QPushButton[qxVariante=\"barra\"]:hover { background-color: %3; }\n")
             .arg(css(c.surfaceContainerHighest), texto,
                  css(pintadoSobre(c.surfaceContainerHighest, conOpacidad(c.onSurface, 0.05))));
    // Text fields: filled, 14 × 12 inner spacing, radius 10, outline border, accent
    // border when focused (the padding shrinks by the extra border so the text stays put).
    const QString campos =
        QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox");
    s += QStringLiteral(
             "%1 { background-color: %2; color: %3; border: 1px solid %4; border-radius: 10px; "
             "padding: 12px 14px; font-family: \"%5\"; font-size: 15px; "
             "selection-background-color: %6; selection-color: white; }\n")
             .arg(campos, css(rellenoCampo()), texto, borde, familias::dmSans, acento);
    s += QStringLiteral(
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus, "
             "QComboBox:focus { border: 2px solid %1; padding: 11px 13px; }\n")
             .arg(acento);
    s += QStringLiteral(
             "QLineEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled { color: %1; }\n")
             .arg(apagado);
    // A field drawn inside a box of its own (the counter's code field) has none of its own.
    s += QStringLiteral("QLineEdit[qxSinMarco=\"true\"], QLineEdit[qxSinMarco=\"true\"]:focus { "
                        "background: transparent; border: none; padding: 0; }\n");
    s += QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }\n");
    // A combo's list drops below it as a plain list sized to its rows: the menu-like popup
    // is sized before its rows take their styled height and hides its first or last entry
    // behind scroll arrows.
    s += QStringLiteral("QComboBox { combobox-popup: 0; }\n");
    // Raised buttons: accent, white text, no elevation, 20 × 12 inner spacing, radius 10.
    s += QStringLiteral(
             "QPushButton { background-color: %1; color: white; border: none; border-radius: 10px; "
             "padding: 12px 20px; font-family: \"%2\"; font-size: 14px; font-weight: 500; }\n")
             .arg(acento, familias::dmSans);
    s += QStringLiteral("QPushButton:hover { background-color: %1; }\n")
             .arg(css(c.primary.lighter(108)));
    s += QStringLiteral("QPushButton:pressed { background-color: %1; }\n")
             .arg(css(c.primary.darker(112)));
    s += QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; }\n")
             .arg(css(conOpacidad(c.onSurface, 0.12)), apagado);
    s += QStringLiteral(
             "QPushButton[qxVariante=\"peligro\"] { background-color: %1; color: white; }\n")
             .arg(css(c.error));
    s += QStringLiteral("QPushButton[qxVariante=\"peligro\"]:hover { background-color: %1; }\n")
             .arg(css(c.error.lighter(108)));
    // The floating «Nuevo …» buttons: rounder and bolder, in the colours of a main button.
    s += QStringLiteral("QPushButton[qxFlotante=\"true\"] { border-radius: 16px; "
                        "padding: 12px 18px; font-weight: 700; }\n");
    // Flat text buttons.
    s += QStringLiteral("QPushButton[qxVariante=\"texto\"], QPushButton[qxVariante=\"tenue\"] { "
                        "background: transparent; "
                        "padding: 8px 12px; }\n");
    s += QStringLiteral("QPushButton[qxVariante=\"texto\"] { color: %1; }\n")
             .arg(css(c.primaryTexto));
    s += QStringLiteral("QPushButton[qxVariante=\"tenue\"] { color: %1; }\n").arg(tenue);
    s += QStringLiteral(
             "QPushButton[qxVariante=\"texto\"]:hover, QPushButton[qxVariante=\"tenue\"]:hover "
             "{ background-color: %1; }\n")
             .arg(css(conOpacidad(c.primary, 0.08)));
    s += QStringLiteral("QPushButton[qxVariante=\"texto\"]:disabled, "
                        "QPushButton[qxVariante=\"tenue\"]:disabled "
                        "{ background: transparent; color: %1; }\n")
             .arg(apagado);
    // A key showing a sign in a small square: the square is its room, with no padding.
    s += QStringLiteral("QPushButton[qxTecla=\"true\"] { padding: 0; }\n");
    // Scroll areas blend into what holds them.
    s += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    s += hojaMenu();
    return s;
}

QString QXTheme::hojaMenu() const {
    const EsquemaColores &c = colores_;
    QString s;
    s += QStringLiteral("QMenu { background-color: %1; color: %2; border: 1px solid %3; }\n")
             .arg(css(c.surface), css(c.onSurface), css(c.outline));
    s += QStringLiteral("QMenu::item { color: %1; }\n").arg(css(c.onSurface));
    s += QStringLiteral("QMenu::item:selected { background-color: %1; }\n")
             .arg(css(conOpacidad(c.primary, 0.12)));
    // A menu's colour would be its disabled items' too: they are drawn faint.
    s += QStringLiteral("QMenu::item:disabled { color: %1; }\n")
             .arg(css(conOpacidad(c.onSurface, 0.38)));
    return s;
}

namespace {

// Gives every menu the look's menu rules as its own style sheet when it is first polished
// (and again when the look changes), so that no style sheet of what it hangs from wins
// over them.
class MenusDelTema : public QObject {
public:
    using QObject::QObject;
    static void vestir(QWidget *menu) {
        const QString hoja = QXTheme::actual().hojaMenu();
        if (menu->styleSheet() != hoja) menu->setStyleSheet(hoja);
    }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Polish && o->isWidgetType() && o->inherits("QMenu"))
            vestir(static_cast<QWidget *>(o));
        return false;
    }
};

// Fusion, with its clear button for search fields read straight by Qt's own PNG reader. A
// picture read by its name is first offered to every image plugin, which loads all of them
// and their libraries: the first search field shown would pay for that with nothing to
// show for it. The box of a check box and the ring of a radio button are outlined in the
// look's secondary text colour: Fusion's own outline, a shade of the window, all but
// vanishes on the dark look's surfaces.
class EstiloQuexal : public QProxyStyle {
public:
    EstiloQuexal() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawPrimitive(PrimitiveElement pe, const QStyleOption *opcion, QPainter *p,
                       const QWidget *widget) const override {
        QProxyStyle::drawPrimitive(pe, opcion, p, widget);
        if (pe != PE_IndicatorCheckBox && pe != PE_IndicatorRadioButton) return;
        const EsquemaColores &c = QXTheme::actual().colores();
        const bool activo = opcion->state & State_Enabled;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(activo ? c.onSurfaceVariant : conOpacidad(c.onSurface, 0.38), 1.2));
        const QRectF caja = QRectF(opcion->rect).adjusted(0.6, 0.6, -0.6, -0.6);
        if (pe == PE_IndicatorRadioButton)
            p->drawEllipse(caja);
        else
            p->drawRoundedRect(caja, 2, 2);
        p->restore();
    }

    QIcon standardIcon(StandardPixmap sp, const QStyleOption *opcion,
                       const QWidget *widget) const override {
        if (sp == SP_LineEditClearButton)
            if (const QPixmap px = borrarTexto(); !px.isNull()) return QIcon(px);
        return QProxyStyle::standardIcon(sp, opcion, widget);
    }
    QPixmap standardPixmap(StandardPixmap sp, const QStyleOption *opcion,
                           const QWidget *widget) const override {
        if (sp == SP_LineEditClearButton)
            if (QPixmap px = borrarTexto(); !px.isNull()) return px;
        return QProxyStyle::standardPixmap(sp, opcion, widget);
    }

private:
    // Fusion's own picture (none when this Qt does not carry it: Fusion's then).
    static QPixmap borrarTexto() {
        const QString ruta =
            QStringLiteral(":/qt-project.org/styles/commonstyle/images/cleartext-16.png");
        QPixmap px;
        if (QPixmapCache::find(ruta, &px)) return px;
        QImageReader lector(ruta, "png");
        lector.setAutoDetectImageFormat(false);
        px = QPixmap::fromImage(lector.read());
        if (!px.isNull()) QPixmapCache::insert(ruta, px);
        return px;
    }
};

void vestirMenus(QApplication *app) {
    static MenusDelTema *filtro = nullptr;
    if (!filtro) {
        filtro = new MenusDelTema(app);
        app->installEventFilter(filtro);
    }
    for (QWidget *w : QApplication::allWidgets())
        if (w->inherits("QMenu")) MenusDelTema::vestir(w);
}

}  // namespace

void QXTheme::aplicar() const {
    // The families the style sheet names, the only ones the sign-in draws. The others are
    // registered when first asked for, before anything is drawn with them: the figures'
    // one by the screens that show figures (each font is asked for through fuente()), the
    // printed ones (rolls, A4) when something is first printed.
    for (const QString &f : {familias::spaceGrotesk, familias::dmSans}) registrarFamilia(f);
    // First, so that widgets redrawing on the palette change read the new look.
    temaActual = brillo_ == Brillo::Oscuro ? &dark() : &light();
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Set once: the style sheet set below wraps it (a style set elsewhere replaces it).
        static QPointer<QStyle> estilo;
        if (!estilo) {
            estilo = new EstiloQuexal;
            QApplication::setStyle(estilo);
        }
        QApplication::setPalette(paleta());
        QApplication::setFont(qx::fuente(familias::dmSans, 13));
        app->setStyleSheet(hojaEstilo());
        vestirMenus(app);
        ReglaDeLaRueda::instalar();
    }
}

}  // namespace qx

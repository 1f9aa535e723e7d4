/*
 * Builds the visual pieces shared by the importer's screens: tinted panels, icon tiles, buttons,
 * the preview table and the bar of numbered steps. The free functions create a widget under the
 * given parent, which owns it, and return it for the caller to place and connect. Most take one
 * accent colour and derive background, border and text shades from it. The bar is painted by hand:
 * it keeps a target step and an animated position, and each paint works out circles and lines from
 * that position.
 */
#include "features/importador/piezas_importador.h"

#include "core/platform/fuentes.h"
#include "features/importador/pasos_importador.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/qx_theme.h"
#include "shared/widgets/valor_animado.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qx {

namespace {

// Style sheet form of a colour, with the opacity as a fraction from 0 to 1 in place of the
// colour's own alpha: 0x2563EB at 0.08 gives "rgba(37,99,235,0.08)".
QString rgba(const QColor &c, qreal a) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(a);
}

// A colour as text on the page: the shade of it that reads on every page colour.
QColor tintaImportador(const QColor &c) {
    // With room for the darker panels that hold some of these texts.
    return legibleSobre(c, QXTheme::actual().colores().surfaceContainerHighest, 5.5);
}

}  // namespace

// The colour is a wish: it passes through tintaImportador, so the label may show another shade of
// it. Text wraps, so the label's height depends on the width its layout gives it.
QLabel *textoImportador(const QString &texto, qreal px, int peso, const QColor &color,
                        QWidget *parent) {
    auto *l = new QLabel(texto, parent);
    l->setFont(fuenteTexto(px, peso));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, tintaImportador(color));
    l->setPalette(p);
    l->setWordWrap(true);
    return l;
}

// The style sheet selects by object name because QLabel is itself a QFrame: a plain QFrame rule
// would also draw the border around labels placed inside. A custom name must therefore be usable
// as a style sheet identifier.
QFrame *panelTintado(const QColor &color, QWidget *parent, const QString &nombre) {
    auto *f = new QFrame(parent);
    f->setObjectName(nombre.isEmpty() ? QStringLiteral("panelTintado") : nombre);
    f->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; "
                                    "border-radius: 12px; }")
                         .arg(f->objectName(), rgba(color, 0.08), rgba(color, 0.30)));
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(6);
    return f;
}

// Gives the column that panelTintado installed, for adding content. A frame with no layout, or
// with one of another kind, gives null.
QVBoxLayout *columnaDe(QFrame *panel) { return qobject_cast<QVBoxLayout *>(panel->layout()); }

// Corner radius and icon scale with the side, in whole pixels: a side of 40 gives a radius of 10
// and an icon of 22.
QWidget *tileIcono(Icono icono, const QColor &color, int lado, QWidget *parent) {
    auto *f = new QFrame(parent);
    f->setObjectName(QStringLiteral("tileIcono"));
    f->setFixedSize(lado, lado);
    f->setStyleSheet(QStringLiteral("QFrame#tileIcono { background: %1; border-radius: %2px; }")
                         .arg(rgba(color, 0.14))
                         .arg(lado / 4));
    auto *l = new QHBoxLayout(f);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(vistaIcono(icono, color, lado * 11 / 20, f), 0, Qt::AlignCenter);
    return f;
}

QPushButton *botonRelleno(const QString &nombre, const QString &texto, Icono ic,
                          const QColor &fondo, QWidget *parent) {
    auto *b = new QPushButton(icono(ic, Qt::white, 18), texto, parent);
    b->setObjectName(nombre);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(fuenteTexto(14, 700));
    rellenarBoton(b, fondo);
    return b;
}

// The text takes the legible tint, while icon and border keep the accent colour itself. The
// disabled rule is needed because a style sheet colour replaces the palette's greyed text.
QPushButton *botonContorno(const QString &nombre, const QString &texto, Icono ic,
                           const QColor &color, QWidget *parent) {
    auto *b = new QPushButton(icono(ic, color, 18), texto, parent);
    b->setObjectName(nombre);
    b->setMinimumHeight(46);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(fuenteTexto(14, 600));
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; "
                                    "border: 1.5px solid %2; border-radius: 12px; "
                                    "padding: 0 16px; }"
                                    "QPushButton:disabled { color: %3; border-color: %3; }")
                         .arg(tintaImportador(color).name(), rgba(color, 0.55), rgba(color, 0.35)));
    return b;
}

QPushButton *botonTextoImportador(const QString &nombre, const QString &texto, Icono ic,
                                  const QColor &color, QWidget *parent) {
    auto *b = new QPushButton(icono(ic, color, 16), texto, parent);
    b->setObjectName(nombre);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(fuenteTexto(13, 500));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; "
                                    "background: transparent; }")
                         .arg(tintaImportador(color).name()));
    return b;
}

// Shows the preview rows read-only, with no selection or focus, at a height fixed to its content
// so that the page around it does the vertical scrolling.
QWidget *tablaVistaPrevia(const TablaVistaPrevia &t, QWidget *parent) {
    auto *tabla = new QTableWidget(int(t.filas.size()), int(t.cabeceras.size()), parent);
    tabla->setObjectName(QStringLiteral("tablaVistaPrevia"));
    tabla->setHorizontalHeaderLabels(t.cabeceras);
    tabla->verticalHeader()->hide();
    tabla->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabla->setSelectionMode(QAbstractItemView::NoSelection);
    tabla->setFocusPolicy(Qt::NoFocus);
    tabla->setWordWrap(false);
    tabla->setTextElideMode(Qt::ElideRight);
    tabla->setFont(fuenteTexto(11 * 4.0 / 3.0));
    tabla->horizontalHeader()->setFont(fuenteTexto(11 * 4.0 / 3.0, 600));
    tabla->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tabla->horizontalHeader()->setMinimumSectionSize(110);
    // The shorter of row and header sets the limit: with 5 headers, a row of 3 values leaves its
    // last two cells without an item, and values beyond the fifth are dropped. The table owns the
    // items.
    for (int r = 0; r < int(t.filas.size()); ++r)
        for (int c = 0; c < t.filas[size_t(r)].size() && c < t.cabeceras.size(); ++c)
            tabla->setItem(r, c, new QTableWidgetItem(t.filas[size_t(r)][c]));
    // Outlined with rounded corners on the page's surface, the header row shaded, the
    // cells parted by faint lines: the system's raised header and grid look foreign here.
    const EsquemaColores &c = QXTheme::de(parent).colores();
    // The built-in grid would also draw vertical lines; the cells' bottom border in the style
    // sheet gives horizontal ones alone.
    tabla->setShowGrid(false);
    tabla->setStyleSheet(
        QStringLiteral("QTableWidget#tablaVistaPrevia { background: %1; color: %2;"
                       " border: 1px solid %3; border-radius: 8px; }"
                       " QTableWidget#tablaVistaPrevia::item { border-bottom: 1px solid %4;"
                       " padding: 0 6px; }"
                       " QHeaderView::section { background: %5; color: %2; border: none;"
                       " border-bottom: 1px solid %3; padding: 4px 6px; }")
            .arg(c.surface.name(), c.onSurface.name(),
                 conOpacidad(c.outline, 0.6).name(QColor::HexArgb),
                 conOpacidad(c.outline, 0.3).name(QColor::HexArgb),
                 conOpacidad(c.onSurface, 0.06).name(QColor::HexArgb)));
    tabla->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Style sheet and fonts must be applied before measuring: the table is not shown yet, and an
    // unpolished header would report the height of its default look.
    tabla->ensurePolished();
    tabla->horizontalHeader()->ensurePolished();
    // Header, rows and both frame edges. With a header of 28, 4 rows of 30 and a frame of 1 it
    // comes to 28 + 120 + 2 = 150. Without rows the header still shows.
    const int alto = tabla->horizontalHeader()->sizeHint().height() +
                     tabla->verticalHeader()->defaultSectionSize() * int(t.filas.size()) +
                     2 * tabla->frameWidth();
    // Five columns of at least 110 px fit the narrowest window; a narrower one scrolls the
    // table sideways.
    tabla->setFixedHeight(alto);
    tabla->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return tabla;
}

BarraProgresoImportador::BarraProgresoImportador(int paso, QWidget *parent)
    : QWidget(parent), paso_(paso), posicion_(new ValorAnimado(this, 300, paso)) {
    setObjectName(QStringLiteral("barraProgreso"));
    // Room for the painting below: circles are centred at 16 and the names end at 16 + 18 + 18 =
    // 52.
    setMinimumHeight(58);
}

// Steps count from 1. paso_ changes at once, so the highlighted name switches immediately, while
// circles and lines follow the animated position. Going to kPasosImportacion + 1 leaves every
// circle done and no name highlighted.
void BarraProgresoImportador::irAPaso(int paso) {
    paso_ = paso;
    posicion_->ir(paso);
}

double BarraProgresoImportador::posicion() const { return posicion_->valor(); }

QSize BarraProgresoImportador::sizeHint() const { return {600, 58}; }

void BarraProgresoImportador::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QXTheme &t = QXTheme::de(this);
    const QColor primario = t.colores().primary;
    const QColor tenue = conOpacidad(t.colores().onSurface, 0.15);
    const QColor atenuado = t.colores().onSurfaceVariant;
    // Each step's name is centred under its circle in a room of kAnchoEtiqueta: the first
    // and last circles stand that half in, so their names are not cut at the edges.
    constexpr qreal kAnchoEtiqueta = 100;
    // At a width of 600 the centres run from 50 to 550, about 83 apart.
    const qreal margen = kAnchoEtiqueta / 2;
    const qreal ancho = width() - 2 * margen;
    const qreal y = 16;
    auto x = [&](int n) { return margen + ancho * (n - 1) / (kPasosImportacion - 1); };
    // How far circle n went: 0 still to come, 1 the current step, 2 done; in between
    // while the bar moves from one step to another.
    const double pos = posicion_->valor();
    // At position 2.5, circle 1 gives 2, circle 2 gives 1.5, circle 3 gives 0.5 and circle 4 gives
    // 0.
    auto estado = [pos](int n) { return std::clamp(pos - n + 1, 0.0, 2.0); };
    // The line after circle n turns green as that circle goes from current to done: at position
    // 2.5 the line from 2 to 3 is half way. It starts 14 from each centre, 2 clear of a full-size
    // circle. The last circle has no line after it.
    for (int n = 1; n < kPasosImportacion; ++n) {
        const double hecho = std::clamp(estado(n) - 1, 0.0, 1.0);
        p.setPen(QPen(mezclarColor(tenue, colores_importador::verde, hecho), 2));
        p.drawLine(QPointF(x(n) + 14, y), QPointF(x(n + 1) - 14, y));
    }
    for (int n = 1; n <= kPasosImportacion; ++n) {
        const double s = estado(n);
        const qreal r = 10 + 2 * std::min(s, 1.0);
        const QRectF c(x(n) - r, y - r, 2 * r, 2 * r);
        p.setPen(Qt::NoPen);
        // The halo is strongest at the current step and fades to nothing at 0 and 2. It is painted
        // before the circle, which covers all but its outer 3 pixels.
        if (const double anillo = 1 - std::abs(s - 1); anillo > 0) {
            p.setBrush(conOpacidad(primario, 0.3 * anillo));
            p.drawEllipse(c.adjusted(-3, -3, 3, 3));
        }
        // Two blends that meet at the primary colour when s is 1, so the colour never jumps during
        // the animation.
        p.setBrush(s <= 1 ? mezclarColor(tenue, primario, s)
                          : mezclarColor(primario, colores_importador::verde, s - 1));
        p.drawEllipse(c);
        // The number gives way to the tick half way between current and done.
        if (s >= 1.5) {
            pintarIcono(p, Icono::Marca, c.adjusted(5, 5, -5, -5), Qt::white);
        } else {
            // s can be as high as 1.5 here, so the blend towards white is capped at 1.
            p.setPen(mezclarColor(atenuado, Qt::white, std::min(s, 1.0)));
            p.setFont(fuenteTexto(11, n == paso_ ? 700 : 500));
            p.drawText(c, Qt::AlignCenter, QString::number(n));
        }
        const InfoPaso &info = pasosImportacion()[size_t(n - 1)];
        p.setPen(n == paso_ ? primario : atenuado);
        p.setFont(fuenteTexto(11, n == paso_ ? 700 : 400));
        p.drawText(QRectF(x(n) - margen, y + 18, kAnchoEtiqueta, 18), Qt::AlignCenter,
                   info.etiqueta);
    }
}

}  // namespace qx

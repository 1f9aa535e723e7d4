/*
 * Builds the small visual parts that the sheets put together: readable text colours, icons,
 * labels, tinted box styles, buttons and title rows. Colours are taken from the theme in force at
 * the time of the call and written into the widget or its style sheet. The button functions set
 * name, cursor and minimum height alike and differ in how the look is applied.
 */
#include "features/mesas/piezas_mesas.h"

#include "core/platform/fuentes.h"
#include "features/comun/texto_legible.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/disposicion.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

namespace qx::mesas {

// In the dark look the colour's HSV value is first multiplied by 1.65, then textoSobreTinte works
// out the text colour for a 0.12 tint. The result is a plain colour, so one stored earlier does
// not change with the theme.
QColor tinta(const QColor &color) {
    // Read on the surface and on the light tints of the colour itself.
    return textoSobreTinte(QXTheme::actual().oscuro() ? color.lighter(165) : color, 0.12);
}

void pintarDibujo(QPainter &p, Icono d, const QRectF &rect, const QColor &color) {
    pintarIcono(p, d, rect, color, kGrosorIconos);
}

VistaIcono *vistaDibujo(Icono d, const QColor &color, int px) {
    return vistaIcono(d, color, px, nullptr, kGrosorIconos);
}

QIcon iconoDe(Icono d, const QColor &color, int px) { return icono(d, color, px, kGrosorIconos); }

QLabel *etiquetaTexto(const QString &texto, const QFont &fuente, qreal opacidad, QWidget *parent) {
    // Faint text never fainter than the look's secondary text.
    const QColor c = QXTheme::actual().textoAtenuado(opacidad);
    return crearEtiqueta(texto, fuente, c, parent);
}

// Returns a complete rule for `selector`, so callers can join it to other rules. The HexArgb form
// keeps the opacity, which QColor's default name() would drop.
QString estiloCaja(const QString &selector, const QColor &color, qreal tinte, qreal borde,
                   qreal opacidadBorde, int radio) {
    QString s = QStringLiteral("%1 { background-color: %2; border-radius: %3px; ")
                    .arg(selector, conOpacidad(color, tinte).name(QColor::HexArgb))
                    .arg(radio);
    // With no border the rule still says "border: none", which keeps the native frame of a button
    // from being drawn.
    if (borde > 0)
        s += QStringLiteral("border: %1px solid %2; ")
                 .arg(borde)
                 .arg(conOpacidad(color, opacidadBorde).name(QColor::HexArgb));
    else
        s += QStringLiteral("border: none; ");
    return s + QStringLiteral("}");
}

QPushButton *botonRelleno(const QString &texto, const QString &nombre, const QColor &color,
                          QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    rellenarBoton(b, color);
    return b;
}

// No style sheet is set here; the choice of look is only recorded in the "qxVariante" property.
QPushButton *botonPlano(const QString &texto, const QString &nombre, const QString &variante,
                        QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setProperty("qxVariante", variante);
    return b;
}

// The scroll area takes ownership of `cuerpo`. The selector reaches both the viewport (its child)
// and `cuerpo` (its grandchild), since either one could paint an opaque background. It also
// matches other widgets at that depth.
QScrollArea *desplazable(QWidget *cuerpo) {
    auto *scroll = crearDesplazamiento(nullptr, nullptr);
    scroll->setWidget(cuerpo);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { "
                                         "background: transparent; }"));
    return scroll;
}

QPushButton *botonContorno(const QString &texto, const QString &nombre, const QColor &color,
                           QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px "
                       "solid %2; border-radius: 10px; padding: 0 14px; font-weight: 600;"
                       " margin: 1px; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(tinta(color).name(), conOpacidad(color, 0.6).name(QColor::HexArgb),
                 conOpacidad(color, 0.08).name(QColor::HexArgb)));
    return b;
}

// `dueno` only supplies the theme's font; the widgets get their parent when the row is added to a
// widget's layout. Because of the closing stretch, whatever a caller adds afterwards sits at the
// right end, as the table picker's occupied tag does.
QHBoxLayout *filaTitulo(Icono d, const QColor &color, const QString &titulo, QWidget *dueno) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    fila->addWidget(vistaDibujo(d, tinta(color), 24));
    auto *t = etiquetaTexto(titulo, QXTheme::de(dueno).fuente(EstiloTexto::TitleLarge));
    t->setObjectName(QStringLiteral("titulo"));
    fila->addWidget(t);
    fila->addStretch(1);
    return fila;
}

}  // namespace qx::mesas

#pragma once
// The small line icons the shared components draw (back arrow, home, chevron,
// backspace, face, pencil, bin, PIN, and a few for menus). They are drawn with QPainter
// on a 24 × 24 grid, so they take any size and colour and need no image files.

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace qx {

enum class Icono {
    Atras,      // arrow pointing left
    Casa,       // house
    Chevron,    // chevron pointing right
    Retroceso,  // backspace key: a tag pointing left with a cross
    Cara,       // smiling face
    Lapiz,      // pencil
    Papelera,   // bin
    Pin,        // a field with dots (PIN)
    Documento,  // sheet with lines
    Personas,   // two people
    Caja,       // parcel
    Etiqueta,   // price tag
    Camion,     // delivery truck
    Grafica,    // bar chart
};

// Paints `icono` inside `rect` (kept square and centred) in `color`.
void pintarIcono(QPainter &p, Icono icono, const QRectF &rect, const QColor &color);

// Sets `p` up to draw on the 24 × 24 icon grid inside `rect` (kept square and
// centred): antialiased, a round-capped pen `grosor` grid units wide in `color`, no
// brush. The caller saves `p` before and restores it after.
void prepararRejilla(QPainter &p, const QRectF &rect, const QColor &color, qreal grosor = 2.0);

// Draws an icon inside a rect in a colour (e.g. with prepararRejilla).
using DibujoIcono = std::function<void(QPainter &, const QRectF &, const QColor &)>;

// An icon drawn by `dibujo` in `color`, drawn afresh at every size it is shown at
// (`px` is its nominal size), dimmed when disabled.
QIcon iconoDibujado(DibujoIcono dibujo, const QColor &color, int px = 24);

// The icon as a QIcon in `color`, drawn afresh at every size it is shown at (`px` is
// its nominal size).
QIcon icono(Icono icono, const QColor &color, int px = 24);

// A widget that shows one drawn icon at a fixed size; its colour may change later.
// Mouse events pass through to what lies under it.
class VistaIcono : public QWidget {
public:
    VistaIcono(DibujoIcono dibujo, const QColor &color, int px, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DibujoIcono dibujo_;
    QColor color_;
};

}  // namespace qx

#pragma once
// A rounded box (fill and border) drawn once per size and colours and kept in the pixmap
// cache: tiles that are built and painted again and again copy it instead of filling a
// path, which the raster engine spreads over threads for every tall shape.

#include <QColor>
#include <QFrame>
#include <QSize>

class QPainter;

namespace qx {

// Draws in `p`, from its origin, what drawRoundedRect(QRectF(0, 0, tam) shrunk by `recorte`
// on every side, radio, radio) draws with an antialiased `grosor`-wide pen in `borde` and
// a `relleno` brush.
void pintarCajaRedondeada(QPainter &p, QSize tam, qreal recorte, qreal radio, const QColor &relleno,
                          const QColor &borde, qreal grosor = 1);

// A frame drawn as such a box (`radio` rounded corners, a 1-pixel border), with no style
// sheet of its own: a list of many rows does not parse and polish one for each.
class MarcoRedondeado : public QFrame {
public:
    MarcoRedondeado(const QColor &relleno, const QColor &borde, qreal radio, QWidget *padre);

protected:
    void paintEvent(QPaintEvent *evento) override;

private:
    QColor relleno_, borde_;
    qreal radio_;
};

}  // namespace qx

/*
 * Turns an icon identifier, a colour and a pixel size into a QIcon drawn from vector shapes.
 * iconoCobro hands iconoDibujado a painting callback, which calls prepararRejilla with the target
 * rectangle and colour and then has dibujar draw the shape. The shapes hold only grid coordinates,
 * so the grid must be set up before they are drawn.
 */
#include "features/tpv/cobro/iconos_cobro.h"

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPainterPath>

namespace qx {

namespace {

// Every shape on the 24 × 24 grid set up by prepararRejilla.
void dibujar(IconoCobro i, QPainter &p) {
    // There is no default: a value without a case draws nothing.
    switch (i) {
    case IconoCobro::Billetes:
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        // Both ends coincide, so this leaves a dot rather than a stroke.
        p.drawLine(QPointF(5, 9), QPointF(5, 9));
        p.drawLine(QPointF(19, 15), QPointF(19, 15));
        break;
    case IconoCobro::Tarjeta:
        p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
        p.drawLine(QPointF(2, 10), QPointF(22, 10));
        p.drawLine(QPointF(6, 15), QPointF(10, 15));
        break;
    case IconoCobro::Movil:
        p.drawRoundedRect(QRectF(6, 2, 12, 20), 2.5, 2.5);
        p.drawLine(QPointF(11, 18), QPointF(13, 18));
        break;
    // The braces give the local path its own scope; without them the later case labels would jump
    // over its initialisation and not compile.
    case IconoCobro::Banco: {
        QPainterPath techo;
        techo.moveTo(3, 9);
        techo.lineTo(12, 3);
        techo.lineTo(21, 9);
        techo.closeSubpath();
        p.drawPath(techo);
        for (qreal x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(QPointF(x, 11), QPointF(x, 18));
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        break;
    }
    case IconoCobro::Ojo: {
        QPainterPath ojo;
        ojo.moveTo(2, 12);
        // The curve only goes halfway to its control point: the lids peak at y 7 and 17, clear of
        // the pupil, which spans 9 to 15.
        ojo.quadTo(12, 2, 22, 12);
        ojo.quadTo(12, 22, 2, 12);
        p.drawPath(ojo);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case IconoCobro::Recibo: {
        QPainterPath r;
        r.moveTo(5, 2);
        r.lineTo(19, 2);
        r.lineTo(19, 22);
        // From here the bottom edge zigzags between y 22 and 20, as torn paper.
        r.lineTo(16.5, 20);
        r.lineTo(14, 22);
        r.lineTo(12, 20);
        r.lineTo(10, 22);
        r.lineTo(7.5, 20);
        r.lineTo(5, 22);
        r.closeSubpath();
        p.drawPath(r);
        p.drawLine(QPointF(9, 7), QPointF(15, 7));
        p.drawLine(QPointF(9, 11), QPointF(15, 11));
        p.drawLine(QPointF(9, 15), QPointF(13, 15));
        break;
    }
    case IconoCobro::Impresora:
        p.drawRect(QRectF(6, 2, 12, 6));
        p.drawRoundedRect(QRectF(2, 8, 20, 9), 2, 2);
        p.drawRect(QRectF(6, 14, 12, 8));
        break;
    case IconoCobro::Guardar:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.drawRect(QRectF(7, 3, 10, 6));
        p.drawRect(QRectF(7, 13, 10, 8));
        break;
    case IconoCobro::Cerrar:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    }
}

}  // namespace

QIcon iconoCobro(IconoCobro icono, const QColor &color, int px) {
    return iconoDibujado(
        [icono](QPainter &p, const QRectF &rect, const QColor &c) {
            // Keeps the grid's painter changes from reaching the caller.
            p.save();
            prepararRejilla(p, rect, c);
            dibujar(icono, p);
            p.restore();
        },
        color, px);
}

}  // namespace qx

/*
 * Draws the line icons in fixed grid coordinates; a shared helper fits the grid to the wanted
 * rectangle and sets the pen. The icon and widget makers both wrap this one drawing function and
 * pass it to shared builders, so a shape is changed in a single place.
 */
#include "features/auth/iconos_acceso.h"

#include <QPainter>
#include <QPainterPath>

namespace qx {

void pintarIconoAcceso(QPainter &p, IconoAcceso icono, const QRectF &rect, const QColor &color) {
    // The restore() at the end undoes the helper's and the cases' changes to the painter, so each
    // case has to leave by break and not by return.
    p.save();
    prepararRejilla(p, rect, color, 1.8);
    QPen pen = p.pen();
    switch (icono) {
    case IconoAcceso::Sobre:
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF{{3.5, 7}, {12, 13}, {20.5, 7}});
        break;
    case IconoAcceso::Candado:
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        // Qt counts arc angles in sixteenths of a degree, so this is the upper half of the
        // ellipse. Its centre height is 4 + 11 / 2 = 9.5, where the two short lines take over down
        // to the body at 10.5.
        p.drawArc(QRectF(8, 4, 8, 11), 0, 180 * 16);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
        p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
        break;
    case IconoAcceso::Ojo:
    case IconoAcceso::OjoTachado: {
        QPainterPath ojo;
        ojo.moveTo(2.5, 12);
        // A quadratic curve goes halfway to its control point: the upper lid peaks at (12 + 2 * 2
        // + 12) / 4 = 7 and the lower one at 17.
        ojo.quadTo(12, 2, 21.5, 12);
        ojo.quadTo(12, 22, 2.5, 12);
        p.drawPath(ojo);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (icono == IconoAcceso::OjoTachado) p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case IconoAcceso::Escudo: {
        QPainterPath e;
        e.moveTo(12, 2.5);
        e.lineTo(20, 5.5);
        e.lineTo(20, 11);
        e.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
        // Mirrors the curve above about x = 12 (16.5 becomes 7.5, 20 becomes 4), so the two must
        // be changed together.
        e.cubicTo(7.5, 19.5, 4, 16, 4, 11);
        e.lineTo(4, 5.5);
        e.closeSubpath();
        p.drawPath(e);
        p.drawPolyline(QPolygonF{{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
        break;
    }
    case IconoAcceso::Marca:
        pen.setWidthF(2.6);
        p.setPen(pen);
        p.drawPolyline(QPolygonF{{5, 12.5}, {10, 17.5}, {19, 7}});
        break;
    case IconoAcceso::Aviso:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
        // The dot is filled without an outline, as a pen would add half its width to the radius of
        // 1.2.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(12, 16.3), 1.2, 1.2);
        break;
    case IconoAcceso::Mas:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case IconoAcceso::Dispositivos:
        p.drawRoundedRect(QRectF(2.5, 4.5, 14, 10), 1.5, 1.5);
        p.drawLine(QPointF(6, 18.5), QPointF(12, 18.5));
        p.drawLine(QPointF(9.5, 14.5), QPointF(9.5, 18.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(15.5, 8.5, 6, 11), 1.5, 1.5);
        break;
    case IconoAcceso::Terminal:
        p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
        p.drawRect(QRectF(7.5, 5, 9, 5));
        for (int f = 0; f < 3; ++f)
            for (int c = 0; c < 3; ++c) {
                // Nine keys, in columns at 8.5, 12 and 15.5 and rows at 13, 15.7 and 18.4, all
                // above the body's lower edge at 21.5.
                p.setBrush(color);
                p.drawEllipse(QPointF(8.5 + c * 3.5, 13 + f * 2.7), 0.6, 0.6);
            }
        break;
    case IconoAcceso::Ordenador:
        p.drawRoundedRect(QRectF(2.5, 4, 19, 12.5), 1.5, 1.5);
        p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
        p.drawLine(QPointF(7.5, 20), QPointF(16.5, 20));
        break;
    }
    p.restore();
}

QIcon iconoAcceso(IconoAcceso icono, const QColor &color, int px) {
    // The lambda holds the enum by value, so it can be kept and called after this function
    // returns.
    return iconoDibujado([icono](QPainter &p, const QRectF &r,
                                 const QColor &c) { pintarIconoAcceso(p, icono, r, c); },
                         color, px);
}

VistaIcono *vistaIconoAcceso(IconoAcceso icono, const QColor &color, int px, QWidget *parent) {
    return new VistaIcono([icono](QPainter &p, const QRectF &r,
                                  const QColor &c) { pintarIconoAcceso(p, icono, r, c); },
                          color, px, parent);
}

}  // namespace qx

/*
 * Draws the home screen's icons as strokes in fixed coordinates on a 24 × 24 grid. prepararRejilla
 * fits that grid to the target rectangle and readies the pen, so the shapes below need no
 * knowledge of the size on screen. The chevron bypasses this and goes to the shared painter.
 * vistaIconoHome hands the same painting function to a widget, which calls it with its own
 * rectangle and colour. Y grows downwards, so small y values are at the top of an icon.
 */
#include "features/home/iconos_home.h"

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace qx {

void pintarIconoHome(QPainter &p, IconoHome icono, const QRectF &rect, const QColor &color) {
    // Returns before the save below, so there is nothing to restore on this path.
    if (icono == IconoHome::Chevron) {
        pintarIcono(p, Icono::Chevron, rect, color);
        return;
    }
    // Pairs with the restore after the switch, which undoes the grid and pen changes for the
    // caller. A case must therefore leave with break; a return would hand back an altered painter.
    p.save();
    prepararRejilla(p, rect, color);

    switch (icono) {
    case IconoHome::Sol: {
        p.drawEllipse(QPointF(12, 12), 4, 4);
        // Eight rays 45° apart, from radius 7 to 9.5, clear of the disc of radius 4. For i = 2 the
        // angle is 90°, which gives a line from (12, 19) to (12, 21.5), straight down.
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(12 + 7 * qCos(a), 12 + 7 * qSin(a)),
                       QPointF(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)));
        }
        break;
    }
    case IconoHome::Luna: {
        // A disc with a smaller one taken out of its upper right.
        QPainterPath disco;
        disco.addEllipse(QPointF(11.5, 12.5), 8.5, 8.5);
        QPainterPath mordisco;
        mordisco.addEllipse(QPointF(16.5, 7.5), 7, 7);
        // The subtraction gives one crescent outline; drawing the two ellipses would show both
        // full circles.
        p.drawPath(disco.subtracted(mordisco));
        break;
    }
    case IconoHome::Salir: {
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(21, 12));
        p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
        break;
    }
    case IconoHome::Aviso: {
        QPainterPath tri;
        tri.moveTo(12, 3);
        tri.lineTo(22, 20.5);
        tri.lineTo(2, 20.5);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
        // A point takes its size from the pen width.
        p.drawPoint(QPointF(12, 17.3));
        break;
    }
    case IconoHome::Chevron:
        break;  // the shared one, above
    case IconoHome::CajaRegistradora: {
        p.drawRoundedRect(QRectF(3, 11, 18, 9.5), 1.5, 1.5);  // body
        p.drawRect(QRectF(6, 4, 9, 4));                       // display
        p.drawLine(QPointF(10.5, 8), QPointF(10.5, 11));      // stem
        p.drawLine(QPointF(3, 16.5), QPointF(21, 16.5));      // drawer
        p.drawLine(QPointF(10, 18.5), QPointF(14, 18.5));     // handle
        p.drawPoint(QPointF(7, 13.7));
        p.drawPoint(QPointF(10.5, 13.7));
        p.drawPoint(QPointF(14, 13.7));
        break;
    }
    case IconoHome::LlaveCirculo: {
        p.drawEllipse(QPointF(12, 12), 10, 10);
        // Copies the current pen so that only the width changes; the outer circle is already drawn
        // with the old one.
        QPen fino = p.pen();
        fino.setWidthF(1.8);
        p.setPen(fino);
        // The spanner: a handle from bottom left to a ring with an opening at top right.
        p.drawLine(QPointF(7.5, 16.5), QPointF(12.3, 11.7));
        QPainterPath cabeza;
        // Angles run counter-clockwise from three o'clock: 135 + 270 = 405, which is 45, so the
        // quarter from 45° to 135° stays open. Without arcMoveTo, arcTo would add a line from the
        // origin.
        cabeza.arcMoveTo(QRectF(11, 6, 7, 7), 135);
        cabeza.arcTo(QRectF(11, 6, 7, 7), 135, 270);
        p.drawPath(cabeza);
        break;
    }
    case IconoHome::Mosaico: {
        p.drawRoundedRect(QRectF(3.5, 3.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 3.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3.5, 13.5, 7, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(13.5, 13.5, 7, 7), 1.5, 1.5);
        break;
    }
    case IconoHome::Lupa: {
        p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
        p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
        break;
    }
    case IconoHome::Reloj: {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawPolyline(QPolygonF({QPointF(12, 6.5), QPointF(12, 12), QPointF(15.5, 14)}));
        break;
    }
    case IconoHome::Documento: {
        QPainterPath hoja;
        hoja.moveTo(14, 3);
        hoja.lineTo(6, 3);
        hoja.quadTo(4.5, 3, 4.5, 4.5);
        hoja.lineTo(4.5, 19.5);
        hoja.quadTo(4.5, 21, 6, 21);
        hoja.lineTo(18, 21);
        hoja.quadTo(19.5, 21, 19.5, 19.5);
        hoja.lineTo(19.5, 8.5);
        // Closing draws the slanted edge from (19.5, 8.5) back to (14, 3); the polyline after it
        // adds the fold.
        hoja.closeSubpath();
        p.drawPath(hoja);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8.5), QPointF(19.5, 8.5)}));
        p.drawLine(QPointF(8, 13), QPointF(16, 13));
        p.drawLine(QPointF(8, 17), QPointF(14, 17));
        break;
    }
    case IconoHome::MasCirculo: {
        p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
        break;
    }
    case IconoHome::Dispositivos: {
        p.drawRoundedRect(QRectF(2.5, 4, 15, 10.5), 1.5, 1.5);  // monitor
        p.drawLine(QPointF(7, 18.5), QPointF(11, 18.5));        // foot
        p.drawLine(QPointF(9, 14.5), QPointF(9, 18.5));
        QPainterPath movil;
        movil.addRoundedRect(QRectF(15, 9, 6.5, 11.5), 1.5, 1.5);
        p.drawPath(movil);
        p.drawPoint(QPointF(18.25, 18));
        break;
    }
    case IconoHome::RelojCandado: {
        // A clock open at the bottom right, where a padlock sits.
        QPainterPath esfera;
        esfera.arcMoveTo(QRectF(2, 2, 17, 17), -10);
        // Sweeps from -10° to 270°, leaving the lower right free for the padlock.
        esfera.arcTo(QRectF(2, 2, 17, 17), -10, 280);
        p.drawPath(esfera);
        p.drawPolyline(QPolygonF({QPointF(10.5, 6.5), QPointF(10.5, 10.5), QPointF(13, 12)}));
        p.drawRoundedRect(QRectF(14, 16, 8, 6), 1, 1);
        QPainterPath arco;
        arco.moveTo(15.7, 16);
        arco.lineTo(15.7, 14.5);
        // The negative sweep goes clockwise over the top, from (15.7, 14.5) to (20.3, 14.5), to
        // form the shackle.
        arco.arcTo(QRectF(15.7, 12.2, 4.6, 4.6), 180, -180);
        arco.lineTo(20.3, 16);
        p.drawPath(arco);
        break;
    }
    }
    p.restore();
}

VistaIcono *vistaIconoHome(IconoHome icono, const QColor &color, int px, QWidget *parent) {
    // The icon is captured by value because the widget paints long after this call has returned.
    return new VistaIcono(
        [icono](QPainter &p, const QRectF &r, const QColor &c) { pintarIconoHome(p, icono, r, c); },
        color, px, parent);
}

}  // namespace qx

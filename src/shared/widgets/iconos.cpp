/*
 * Draws line icons with QPainter and hands them out as a direct painting call, a QIcon or a small
 * widget. Each glyph is a function that draws on a 24 by 24 grid, and a table indexed by the enum
 * joins it to its pen width. pintarIcono() saves the painter, sets up the grid, runs the glyph and
 * restores the painter, so glyphs may leave pen, brush or font changed. The icon engine and the
 * widget keep a drawing function and run it again at the size needed, without scaling a stored
 * picture.
 */
#include "shared/widgets/iconos.h"

#include "shared/models/medio_pago.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <cmath>

namespace qx {

// Maps the 24 by 24 grid onto the largest centred square of `rect`. For a 48 by 24 rectangle at
// the origin, `lado` is 24, the shift is (12, 0) and the scale is 1. The painter stays changed, so
// a caller that draws anything else afterwards must save and restore it.
void prepararRejilla(QPainter &p, const QRectF &rect, const QColor &color, qreal grosor) {
    const qreal lado = qMin(rect.width(), rect.height());
    p.setRenderHint(QPainter::Antialiasing);
    // The shift comes before the scale because it is measured in the units of `rect`; after the
    // scale it would be multiplied as well.
    p.translate(rect.center().x() - lado / 2, rect.center().y() - lado / 2);
    p.scale(lado / 24.0, lado / 24.0);
    // The width is in grid units and grows with the icon: 2.0 gives 2 pixels at a side of 24 and 4
    // at 48. Several glyphs rely on the round caps to turn a point into a dot.
    p.setPen(QPen(color, grosor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

namespace {

// Each glyph on the 24 × 24 grid set up by prepararRejilla; `color` is for the filled
// parts (the pen already holds it).

void atras(QPainter &p, const QColor &) {
    p.drawLine(QPointF(19, 12), QPointF(5, 12));
    // The middle point of the head is the end of the shaft, (5, 12), so the two strokes meet at
    // the tip.
    p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
}

void casa(QPainter &p, const QColor &) {
    p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(12, 3.5), QPointF(21, 11)}));
    // The body is left open at the top, where the roof covers it; the notch from 9.8 to 14.2 is
    // the doorway, traced in the same stroke.
    QPainterPath cuerpo;
    cuerpo.moveTo(5.5, 9.5);
    cuerpo.lineTo(5.5, 20);
    cuerpo.lineTo(9.8, 20);
    cuerpo.lineTo(9.8, 14);
    cuerpo.lineTo(14.2, 14);
    cuerpo.lineTo(14.2, 20);
    cuerpo.lineTo(18.5, 20);
    cuerpo.lineTo(18.5, 9.5);
    p.drawPath(cuerpo);
}

void chevron(QPainter &p, const QColor &) {
    // Points right; the ends at 5.5 and 18.5 lie equally far from the middle height of 12.
    p.drawPolyline(QPolygonF({QPointF(9, 5.5), QPointF(15.5, 12), QPointF(9, 18.5)}));
}

void retroceso(QPainter &p, const QColor &) {
    QPainterPath tecla;
    tecla.moveTo(8, 5);
    tecla.lineTo(20, 5);
    // The control point sits on the corner that a square key would have, which rounds this corner
    // and the lower one by 2 units.
    tecla.quadTo(22, 5, 22, 7);
    tecla.lineTo(22, 17);
    tecla.quadTo(22, 19, 20, 19);
    tecla.lineTo(8, 19);
    tecla.lineTo(2, 12);
    tecla.closeSubpath();
    p.drawPath(tecla);
    p.drawLine(QPointF(11, 9), QPointF(17, 15));
    p.drawLine(QPointF(17, 9), QPointF(11, 15));
}

// Filled dots of radius `r` in `color`, the pen put back after.
void puntos(QPainter &p, const QColor &color, std::initializer_list<QPointF> centros, qreal r) {
    // The pen is switched off for the fill, otherwise its stroke would add half a pen width to
    // `r`. The brush is left at none, the state prepararRejilla() sets, and not at whatever was
    // there before.
    const QPen trazo = p.pen();
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    for (const QPointF &c : centros) p.drawEllipse(c, r, r);
    p.setPen(trazo);
    p.setBrush(Qt::NoBrush);
}

void cara(QPainter &p, const QColor &color) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    puntos(p, color, {QPointF(9, 10), QPointF(15, 10)}, 1.3);
    QPainterPath sonrisa;
    sonrisa.moveTo(8.2, 14.2);
    // The control point pulls the curve without being on it: the mouth's lowest point is halfway
    // between 14.2 and 17.8, at 16.
    sonrisa.quadTo(12, 17.8, 15.8, 14.2);
    p.drawPath(sonrisa);
}

void lapiz(QPainter &p, const QColor &) {
    QPainterPath lapiz;
    lapiz.moveTo(4, 20);
    lapiz.lineTo(4.8, 15.6);
    lapiz.lineTo(15.6, 4.8);
    lapiz.lineTo(19.2, 8.4);
    lapiz.lineTo(8.4, 19.2);
    lapiz.closeSubpath();
    p.drawPath(lapiz);
    // Crosses the shaft from edge to edge to set off the end opposite the tip.
    p.drawLine(QPointF(13.2, 7.2), QPointF(16.8, 10.8));
}

void papelera(QPainter &p, const QColor &) {
    p.drawLine(QPointF(4, 7), QPointF(20, 7));
    p.drawPolyline(QPolygonF({QPointF(9, 7), QPointF(9, 4), QPointF(15, 4), QPointF(15, 7)}));
    // Open at the top: both sides start at height 7, on the lid's line.
    QPainterPath cubo;
    cubo.moveTo(6, 7);
    cubo.lineTo(7, 20);
    cubo.lineTo(17, 20);
    cubo.lineTo(18, 7);
    p.drawPath(cubo);
    p.drawLine(QPointF(10, 11), QPointF(10, 16));
    p.drawLine(QPointF(14, 11), QPointF(14, 16));
}

void pin(QPainter &p, const QColor &color) {
    p.drawRoundedRect(QRectF(2, 6.5, 20, 11), 3, 3);
    // Dots 5 units apart on the middle line of the box, which runs from 6.5 to 17.5 and so is
    // centred at 12.
    puntos(p, color, {QPointF(7, 12), QPointF(12, 12), QPointF(17, 12)}, 1.6);
}

void documento(QPainter &p, const QColor &) {
    QPainterPath hoja;
    hoja.moveTo(6, 3);
    hoja.lineTo(14, 3);
    hoja.lineTo(19, 8);
    hoja.lineTo(19, 21);
    hoja.lineTo(6, 21);
    hoja.closeSubpath();
    p.drawPath(hoja);
    // The fold ends on the two points of the cut corner, (14, 3) and (19, 8), so it closes a
    // triangle with the diagonal.
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
    p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
    p.drawLine(QPointF(9, 16.5), QPointF(16, 16.5));
}

void personas(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
    QPainterPath cuerpo;
    cuerpo.moveTo(2.5, 20);
    // Two mirrored curves meet at (9, 13.5), right under the head's centre, and form the
    // shoulders.
    cuerpo.cubicTo(2.5, 15, 5.5, 13.5, 9, 13.5);
    cuerpo.cubicTo(12.5, 13.5, 15.5, 15, 15.5, 20);
    p.drawPath(cuerpo);
    // Only the right side of the second head and body is drawn, which makes that person seem to
    // stand behind the first.
    QPainterPath otra;
    otra.moveTo(15.5, 4.8);
    otra.cubicTo(18.5, 5.2, 18.5, 10.8, 15.5, 11.2);
    p.drawPath(otra);
    QPainterPath otroCuerpo;
    otroCuerpo.moveTo(17.5, 13.8);
    otroCuerpo.cubicTo(20, 14.5, 21.5, 16.5, 21.5, 20);
    p.drawPath(otroCuerpo);
}

void caja(QPainter &p, const QColor &) {
    QPainterPath caja;
    caja.moveTo(12, 2.8);
    caja.lineTo(20.5, 7.2);
    caja.lineTo(20.5, 16.8);
    caja.lineTo(12, 21.2);
    caja.lineTo(3.5, 16.8);
    caja.lineTo(3.5, 7.2);
    caja.closeSubpath();
    p.drawPath(caja);
    // These inner edges meet at (12, 11.6) and, with the vertical line below, split the hexagon
    // into the three visible faces of a cube.
    p.drawPolyline(QPolygonF({QPointF(3.5, 7.2), QPointF(12, 11.6), QPointF(20.5, 7.2)}));
    p.drawLine(QPointF(12, 11.6), QPointF(12, 21.2));
}

void etiqueta(QPainter &p, const QColor &color) {
    QPainterPath etiqueta;
    etiqueta.moveTo(3, 4.5);
    // Only the corner by the hole is rounded; the others are joined by straight lines.
    etiqueta.quadTo(3, 3, 4.5, 3);
    etiqueta.lineTo(11.5, 3);
    etiqueta.lineTo(21, 12.5);
    etiqueta.lineTo(12.5, 21);
    etiqueta.lineTo(3, 11.5);
    etiqueta.closeSubpath();
    p.drawPath(etiqueta);
    puntos(p, color, {QPointF(7.5, 7.5)}, 1.6);
}

void camion(QPainter &p, const QColor &) {
    p.drawRect(QRectF(2, 6, 12, 10));
    // Starts and ends on the right side of the load box, x = 14, so that side serves as the cab's
    // back and the path needs no closing.
    QPainterPath cabina;
    cabina.moveTo(14, 9);
    cabina.lineTo(18.5, 9);
    cabina.lineTo(22, 12.5);
    cabina.lineTo(22, 16);
    cabina.lineTo(14, 16);
    p.drawPath(cabina);
    // Centre 18 less radius 2 is 16, the underside of the truck, so the wheels just touch it.
    p.drawEllipse(QPointF(6.5, 18), 2, 2);
    p.drawEllipse(QPointF(17.5, 18), 2, 2);
}

void grafica(QPainter &p, const QColor &) {
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    // Height and top change together so that the bars share one foot: 12 + 6, 6 + 12 and 9 + 9 are
    // all 18.
    p.drawRoundedRect(QRectF(5, 12, 3.5, 6), 0.8, 0.8);
    p.drawRoundedRect(QRectF(10.25, 6, 3.5, 12), 0.8, 0.8);
    p.drawRoundedRect(QRectF(15.5, 9, 3.5, 9), 0.8, 0.8);
}

void billetes(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
    p.drawEllipse(QPointF(12, 12), 3, 3);
    // A line whose two ends are the same point has no length; the round cap is what gives it a
    // mark, a dot as wide as the pen.
    p.drawLine(QPointF(5, 9), QPointF(5, 9));
    p.drawLine(QPointF(19, 15), QPointF(19, 15));
}

void tarjeta(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
    p.drawLine(QPointF(2, 10), QPointF(22, 10));
    p.drawLine(QPointF(6, 15), QPointF(10, 15));
}

void movil(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(6, 2, 12, 20), 2.5, 2.5);
    p.drawLine(QPointF(11, 18), QPointF(13, 18));
}

void banco(QPainter &p, const QColor &) {
    QPainterPath techo;
    techo.moveTo(3, 9);
    techo.lineTo(12, 3);
    techo.lineTo(21, 9);
    techo.closeSubpath();
    p.drawPath(techo);
    // Four columns, 4 units apart, standing clear of both the roof at 9 and the ground line at 21.
    for (qreal x : {6.0, 10.0, 14.0, 18.0}) p.drawLine(QPointF(x, 11), QPointF(x, 18));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

void ojo(QPainter &p, const QColor &) {
    QPainterPath ojo;
    ojo.moveTo(2, 12);
    // The lids peak halfway to their control points, at heights 7 and 17, so the eye is 10 units
    // tall although the controls are 20 apart.
    ojo.quadTo(12, 2, 22, 12);
    ojo.quadTo(12, 22, 2, 12);
    p.drawPath(ojo);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void recibo(QPainter &p, const QColor &) {
    QPainterPath r;
    r.moveTo(5, 2);
    r.lineTo(19, 2);
    r.lineTo(19, 22);
    // The lower edge goes back and forth between 22 and 20 to look torn; closing the path adds the
    // left side.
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
}

void impresora(QPainter &p, const QColor &) {
    p.drawRect(QRectF(6, 2, 12, 6));
    p.drawRoundedRect(QRectF(2, 8, 20, 9), 2, 2);
    p.drawRect(QRectF(6, 14, 12, 8));
}

void guardar(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
    p.drawRect(QRectF(7, 3, 10, 6));
    // 13 + 8 is 21, the lower edge of the outline, just as the upper rectangle starts on its top
    // edge at 3.
    p.drawRect(QRectF(7, 13, 10, 8));
}

void cerrar(QPainter &p, const QColor &) {
    p.drawLine(QPointF(6, 6), QPointF(18, 18));
    p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

// --- sign-in ----------------------------------------------------------------------------

void sobre(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
    // The flap stops half a unit inside the envelope's sides and folds down to its middle.
    p.drawPolyline(QPolygonF{{3.5, 7}, {12, 13}, {20.5, 7}});
}

void candado(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so this is the
    // upper half of the ellipse. It ends at the box's middle height, 4 + 5.5 = 9.5, where the two
    // short legs take over down to the body at 10.5.
    p.drawArc(QRectF(8, 4, 8, 11), 0, 180 * 16);
    p.drawLine(QPointF(8, 9.5), QPointF(8, 10.5));
    p.drawLine(QPointF(16, 9.5), QPointF(16, 10.5));
}

void ojoTachado(QPainter &p, const QColor &color) {
    // Reuses the plain eye, so a change to that glyph shows in both.
    ojo(p, color);
    p.drawLine(QPointF(4, 4), QPointF(20, 20));
}

void escudo(QPainter &p, const QColor &) {
    QPainterPath e;
    e.moveTo(12, 2.5);
    e.lineTo(20, 5.5);
    e.lineTo(20, 11);
    // The two lower curves mirror each other around x = 12: a control at 16.5 on one side answers
    // to 7.5 on the other.
    e.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    e.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    e.lineTo(4, 5.5);
    e.closeSubpath();
    p.drawPath(e);
    p.drawPolyline(QPolygonF{{8.5, 12}, {11, 14.5}, {15.5, 9.5}});
}

void marca(QPainter &p, const QColor &) {
    p.drawPolyline(QPolygonF{{5, 12.5}, {10, 17.5}, {19, 7}});
}

void avisoCirculo(QPainter &p, const QColor &color) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    // A filled dot of fixed radius, so a different pen width leaves its size alone.
    puntos(p, color, {QPointF(12, 16.3)}, 1.2);
}

void mas(QPainter &p, const QColor &) {
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

void terminal(QPainter &p, const QColor &color) {
    p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
    p.drawRect(QRectF(7.5, 5, 9, 5));
    // The brush is set only after the case and the screen are drawn, or they would be filled too.
    // It is not reset here; pintarIcono() restores the painter.
    p.setBrush(color);
    // Nine keys: columns at 8.5, 12 and 15.5, rows at 13, 15.7 and 18.4.
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) p.drawEllipse(QPointF(8.5 + c * 3.5, 13 + f * 2.7), 0.6, 0.6);
}

void ordenador(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2.5, 4, 19, 12.5), 1.5, 1.5);
    // The stem starts on the screen's lower edge, 4 + 12.5 = 16.5.
    p.drawLine(QPointF(12, 16.5), QPointF(12, 20));
    p.drawLine(QPointF(7.5, 20), QPointF(16.5, 20));
}

// --- home -------------------------------------------------------------------------------

void sol(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 4, 4);
    // Eight rays 45 degrees apart, each from 7 to 9.5 units out, which leaves a gap around the
    // disc of radius 4.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        p.drawLine(QPointF(12 + 7 * qCos(a), 12 + 7 * qSin(a)),
                   QPointF(12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a)));
    }
}

void luna(QPainter &p, const QColor &) {
    // A disc with a smaller one taken out of its upper right.
    QPainterPath disco;
    disco.addEllipse(QPointF(11.5, 12.5), 8.5, 8.5);
    QPainterPath mordisco;
    mordisco.addEllipse(QPointF(16.5, 7.5), 7, 7);
    // Subtracting the paths first leaves one crescent outline; drawing both circles would show the
    // part that is cut away.
    p.drawPath(disco.subtracted(mordisco));
}

void salir(QPainter &p, const QColor &) {
    // The frame is open towards the right, and the arrow leaves through that side.
    p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
    p.drawLine(QPointF(10, 12), QPointF(21, 12));
    p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
}

void avisoTriangulo(QPainter &p, const QColor &) {
    QPainterPath tri;
    tri.moveTo(12, 3);
    tri.lineTo(22, 20.5);
    tri.lineTo(2, 20.5);
    tri.closeSubpath();
    p.drawPath(tri);
    p.drawLine(QPointF(12, 9.5), QPointF(12, 14));
    // A point takes the pen's width as its diameter, so this dot follows the stroke when another
    // width is asked for.
    p.drawPoint(QPointF(12, 17.3));
}

void cajaRegistradora(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3, 11, 18, 9.5), 1.5, 1.5);  // body
    p.drawRect(QRectF(6, 4, 9, 4));                       // display
    p.drawLine(QPointF(10.5, 8), QPointF(10.5, 11));      // stem
    p.drawLine(QPointF(3, 16.5), QPointF(21, 16.5));      // drawer
    p.drawLine(QPointF(10, 18.5), QPointF(14, 18.5));     // handle
    p.drawPoint(QPointF(7, 13.7));
    p.drawPoint(QPointF(10.5, 13.7));
    p.drawPoint(QPointF(14, 13.7));
}

void llaveCirculo(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 10, 10);
    // Only the spanner is drawn with this pen. The width is fixed, so a width passed to
    // pintarIcono() reaches the circle but not the spanner.
    QPen fino = p.pen();
    fino.setWidthF(1.8);
    p.setPen(fino);
    // The spanner: a handle from bottom left to a ring with an opening at top right.
    p.drawLine(QPointF(7.5, 16.5), QPointF(12.3, 11.7));
    QPainterPath cabeza;
    cabeza.arcMoveTo(QRectF(11, 6, 7, 7), 135);
    // QPainterPath arcs take whole degrees, unlike drawArc. Starting at 135 and turning 270 ends
    // at 45, which leaves a quarter of the ring open.
    cabeza.arcTo(QRectF(11, 6, 7, 7), 135, 270);
    p.drawPath(cabeza);
}

void mosaico(QPainter &p, const QColor &) {
    // Tiles of 7 at 3.5 and 13.5 leave a gap of 3 between them and the same margin of 3.5 on every
    // side.
    for (qreal x : {3.5, 13.5})
        for (qreal y : {3.5, 13.5}) p.drawRoundedRect(QRectF(x, y, 7, 7), 1.5, 1.5);
}

void lupa(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(10.5, 10.5), 6.5, 6.5);
    // The handle begins just outside the lens: along the diagonal the circle reaches 10.5 + 6.5 ×
    // 0.707, about 15.1.
    p.drawLine(QPointF(15.3, 15.3), QPointF(20.5, 20.5));
}

void lupaTachada(QPainter &p, const QColor &color) {
    lupa(p, color);
    // The stroke runs from corner to corner of the grid's inner area, across the lens and along
    // the handle.
    p.drawLine(QPointF(3, 3), QPointF(21, 21));
}

void reloj(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    // Both hands are one line bent at the centre, so they join without a gap.
    p.drawPolyline(QPolygonF({QPointF(12, 6.5), QPointF(12, 12), QPointF(15.5, 14)}));
}

void documentoRedondeado(QPainter &p, const QColor &) {
    QPainterPath hoja;
    hoja.moveTo(14, 3);
    // Starts at the cut corner and goes round anticlockwise; the three other corners are rounded
    // with the control point on the square corner, and closing the path draws the diagonal.
    hoja.lineTo(6, 3);
    hoja.quadTo(4.5, 3, 4.5, 4.5);
    hoja.lineTo(4.5, 19.5);
    hoja.quadTo(4.5, 21, 6, 21);
    hoja.lineTo(18, 21);
    hoja.quadTo(19.5, 21, 19.5, 19.5);
    hoja.lineTo(19.5, 8.5);
    hoja.closeSubpath();
    p.drawPath(hoja);
    p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8.5), QPointF(19.5, 8.5)}));
    p.drawLine(QPointF(8, 13), QPointF(16, 13));
    p.drawLine(QPointF(8, 17), QPointF(14, 17));
}

void masCirculo(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
    p.drawLine(QPointF(7.5, 12), QPointF(16.5, 12));
}

void dispositivos(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2.5, 4, 15, 10.5), 1.5, 1.5);  // monitor
    p.drawLine(QPointF(7, 18.5), QPointF(11, 18.5));        // foot
    p.drawLine(QPointF(9, 14.5), QPointF(9, 18.5));
    QPainterPath movil;
    movil.addRoundedRect(QRectF(15, 9, 6.5, 11.5), 1.5, 1.5);
    p.drawPath(movil);
    // Centred on the small device: 15 plus half of 6.5 is 18.25.
    p.drawPoint(QPointF(18.25, 18));
}

void relojCandado(QPainter &p, const QColor &) {
    // A clock open at the bottom right, where a padlock sits.
    QPainterPath esfera;
    esfera.arcMoveTo(QRectF(2, 2, 17, 17), -10);
    // From 10 degrees below three o'clock, anticlockwise through 280 degrees to six o'clock. The
    // 80 degrees left open are the lower right part.
    esfera.arcTo(QRectF(2, 2, 17, 17), -10, 280);
    p.drawPath(esfera);
    p.drawPolyline(QPolygonF({QPointF(10.5, 6.5), QPointF(10.5, 10.5), QPointF(13, 12)}));
    p.drawRoundedRect(QRectF(14, 16, 8, 6), 1, 1);
    QPainterPath arco;
    arco.moveTo(15.7, 16);
    arco.lineTo(15.7, 14.5);
    // A negative sweep turns clockwise, so the curve goes from the left leg over the top to the
    // right one. The box's middle height is 12.2 + 2.3 = 14.5, where the left leg ends.
    arco.arcTo(QRectF(15.7, 12.2, 4.6, 4.6), 180, -180);
    arco.lineTo(20.3, 16);
    p.drawPath(arco);
}

void copiar(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(8, 8, 13, 13), 2, 2);
    // Only the visible part of the sheet behind: the line stops at (5, 16) and (16, 5), short of
    // the front sheet that starts at 8, so the two outlines do not cross.
    p.drawPolyline(QPolygonF() << QPointF(5, 16) << QPointF(3, 16) << QPointF(3, 3)
                               << QPointF(16, 3) << QPointF(16, 5));
}

// A padlock's body and shackle; `abierto` leaves the shackle's right leg up.
void arcoCandado(QPainter &p, qreal arriba, bool abierto) {
    QPainterPath arco;
    arco.moveTo(8, 11);
    // `arriba` is the top of an 8 by 8 box, so its middle height, where the arc begins, is 4
    // below. With 3.5 the legs start at 7.5.
    arco.lineTo(8, arriba + 4);
    arco.arcTo(QRectF(8, arriba, 8, 8), 180, -180);
    // Closed, the leg reaches the body's top edge at 11; open, it stops at 8.5 and leaves a gap of
    // 2.5.
    arco.lineTo(16, abierto ? 8.5 : 11);
    p.drawPath(arco);
}

// The outlined padlock in both states. The shackle's top is half a unit higher than in the filled
// one.
void candadoContorno(QPainter &p, bool abierto) {
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    arcoCandado(p, 3.5, abierto);
    p.drawLine(QPointF(12, 15), QPointF(12, 17));
}

void candadoCerrado(QPainter &p, const QColor &) { candadoContorno(p, false); }

void candadoAbierto(QPainter &p, const QColor &) { candadoContorno(p, true); }

void candadoRelleno(QPainter &p, const QColor &color, bool abierto) {
    const QPen pen = p.pen();
    p.setBrush(color);
    // Without a pen the filled body measures exactly 14 by 10.
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    // The pen has to come back before the shackle or it would not be drawn, and the brush has to
    // go or the area under the arc would be filled.
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    arcoCandado(p, 4, abierto);
}

void candadoLleno(QPainter &p, const QColor &color) { candadoRelleno(p, color, false); }

void candadoLlenoAbierto(QPainter &p, const QColor &color) { candadoRelleno(p, color, true); }

void persona(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 8), 4, 4);
    // The upper half of an ellipse whose middle height is 20: the shoulders rise to 14 and end at
    // 20.
    p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
}

void personaHombros(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 7.5), 4, 4);
    QPainterPath hombros;
    hombros.moveTo(4, 21);
    // Two mirrored curves meeting at (12, 13.5), in line with the head's centre, give rounder
    // shoulders than a half ellipse.
    hombros.cubicTo(4, 16, 7.5, 13.5, 12, 13.5);
    hombros.cubicTo(16.5, 13.5, 20, 16, 20, 21);
    p.drawPath(hombros);
}

void personaMas(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(9, 8), 3.6, 3.6);
    QPainterPath cuerpo;
    cuerpo.moveTo(2.5, 20);
    // Both controls are at 14.5, but the curve only rises to about 15.9, which keeps it clear of
    // the head ending at 11.6.
    cuerpo.cubicTo(2.5, 14.5, 15.5, 14.5, 15.5, 20);
    p.drawPath(cuerpo);
    p.drawLine(QPointF(19, 7), QPointF(19, 13));
    p.drawLine(QPointF(16, 10), QPointF(22, 10));
}

void resumen(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
    // Three lines of equal length, 4 units apart, centred on the sheet's middle at 12.
    for (qreal y : {8.0, 12.0, 16.0}) p.drawLine(QPointF(8, y), QPointF(16, y));
}

void telefono(QPainter &p, const QColor &) {
    QPainterPath t;
    t.moveTo(6, 3);
    t.lineTo(9.5, 3);
    t.lineTo(11, 7.5);
    t.lineTo(8.5, 9.5);
    // The inner curve of the handset; the longer one below, from (18, 21) to (3, 6), is its back.
    // The path returns to its first point by itself.
    t.cubicTo(9.5, 12, 12, 14.5, 14.5, 15.5);
    t.lineTo(16.5, 13);
    t.lineTo(21, 14.5);
    t.lineTo(21, 18);
    t.cubicTo(21, 19.5, 19.5, 21, 18, 21);
    t.cubicTo(10, 20.5, 3.5, 14, 3, 6);
    t.cubicTo(3, 4.5, 4.5, 3, 6, 3);
    p.drawPath(t);
}

void edificio(QPainter &p, const QColor &) {
    p.drawRect(QRectF(4, 3, 10, 18));
    // Shares the wall at x = 14 with the taller block, and both stand on 21.
    p.drawRect(QRectF(14, 9, 6, 12));
    for (qreal y : {7.0, 11.0, 15.0}) {
        // The windows are points, so their size is the pen's width.
        p.drawPoint(QPointF(7.5, y));
        p.drawPoint(QPointF(10.5, y));
    }
}

void categorias(QPainter &p, const QColor &) {
    QPolygonF tri;
    tri << QPointF(7, 3) << QPointF(11.5, 10.5) << QPointF(2.5, 10.5);
    // drawPolygon joins the last point to the first, so three points are enough.
    p.drawPolygon(tri);
    p.drawEllipse(QPointF(17, 7), 4, 4);
    p.drawRoundedRect(QRectF(3, 14, 7.5, 7.5), 1, 1);
    p.drawRoundedRect(QRectF(13.5, 14, 7.5, 7.5), 1, 1);
}

void inventario(QPainter &p, const QColor &) {
    p.drawRect(QRectF(3, 13, 8, 8));
    p.drawRect(QRectF(13, 13, 8, 8));
    // The upper box sits centred over the gap between the two lower ones: 8 + 4 and the middle of
    // 11 and 13 are both 12.
    p.drawRect(QRectF(8, 4, 8, 8));
    p.drawLine(QPointF(6, 13), QPointF(8, 13));
    p.drawLine(QPointF(11, 4), QPointF(13, 4));
}

void notaLapiz(QPainter &p, const QColor &color) {
    p.drawRoundedRect(QRectF(3, 3, 13, 18), 1.5, 1.5);
    p.drawLine(QPointF(6, 8), QPointF(13, 8));
    p.drawLine(QPointF(6, 12), QPointF(11, 12));
    QPolygonF punta;
    punta << QPointF(20.5, 9.5) << QPointF(22, 11) << QPointF(14, 19) << QPointF(12, 19.5)
          << QPointF(12.5, 17.5);
    // Set after the sheet and its lines so that only the pencil is filled; the restore in
    // pintarIcono() clears it.
    p.setBrush(color);
    p.drawPolygon(punta);
}

// Eight teeth around a ring, with a hole in the middle; the wheel a little thinner.
void ajustes(QPainter &p, const QColor &) {
    QPainterPath rueda;
    const int dientes = 8;
    // Each tooth spans 45 degrees around `base` and adds four points: up the flank at -11.25 and
    // -6.75 degrees, down it at 6.75 and 11.25, with the radius going 7.2, 10, 10, 7.2. The line
    // from one tooth's last point to the next tooth's first is the valley.
    for (int i = 0; i < dientes; ++i) {
        const qreal base = i * 2 * M_PI / dientes;
        const qreal paso = M_PI / dientes;
        const qreal angulos[4] = {base - paso * 0.5, base - paso * 0.3, base + paso * 0.3,
                                  base + paso * 0.5};
        const qreal radios[4] = {7.2, 10, 10, 7.2};
        for (int k = 0; k < 4; ++k) {
            const QPointF punto(12 + radios[k] * qCos(angulos[k]),
                                12 + radios[k] * qSin(angulos[k]));
            // The first point opens the path; a second moveTo would break the outline into pieces.
            if (i == 0 && k == 0)
                rueda.moveTo(punto);
            else
                rueda.lineTo(punto);
        }
    }
    rueda.closeSubpath();
    QPen trazo = p.pen();
    // Relative to the current pen, so it also follows a width given by the caller: 2.0 becomes
    // 1.8.
    trazo.setWidthF(trazo.widthF() * 0.9);
    p.setPen(trazo);
    p.drawPath(rueda);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void actualizacion(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(6, 2, 12, 20), 2, 2);
    p.drawLine(QPointF(12, 7), QPointF(12, 15));
    const QPointF flecha[3] = {QPointF(8.8, 12), QPointF(12, 15.2), QPointF(15.2, 12)};
    // An array and its count avoid building a polygon. The head's tip, at 15.2, just covers the
    // end of the shaft at 15.
    p.drawPolyline(flecha, 3);
    p.drawLine(QPointF(10, 19), QPointF(14, 19));
}

void descarga(QPainter &p, const QColor &) {
    p.drawLine(QPointF(12, 4), QPointF(12, 15));
    QPainterPath punta;
    punta.moveTo(7, 10);
    // The tip of the head is the lower end of the shaft.
    punta.lineTo(12, 15);
    punta.lineTo(17, 10);
    p.drawPath(punta);
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
}

void huella(QPainter &p, const QColor &) {
    // Arcs around the same centre with radii 3, 5.4, 7.8 and 10.2. All start at 30 degrees, and
    // 160 sixteenths more per turn make them 10 degrees longer each: 120, 130, 140 and 150.
    for (int i = 0; i < 4; ++i) {
        const qreal r = 3 + i * 2.4;
        p.drawArc(QRectF(12 - r, 13 - r, 2 * r, 2 * r), 30 * 16, 120 * 16 + i * 160);
    }
    p.drawLine(QPointF(12, 13), QPointF(12, 20));
}

void pareja(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(9, 8), 3, 3);
    p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
    p.drawEllipse(QPointF(16.5, 9), 2.5, 2.5);
    // Both half ellipses have their middle at 18, so the two figures stand on the same level
    // despite their different heights.
    p.drawArc(QRectF(13, 14, 8, 8), 0, 180 * 16);
}

void tienda(QPainter &p, const QColor &) {
    p.drawLine(QPointF(4, 10), QPointF(4, 21));
    p.drawLine(QPointF(20, 10), QPointF(20, 21));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
    p.drawPolyline(QPolygonF() << QPointF(2.5, 8) << QPointF(5, 3) << QPointF(19, 3)
                               << QPointF(21.5, 8));
    // Three lower halves hang from height 8 and form the awning's scallops. The first starts at
    // 2.5 and the last ends at 21.5, the two ends of the line above; neighbours overlap by a
    // quarter unit.
    p.drawArc(QRectF(2.5, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawArc(QRectF(8.75, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawArc(QRectF(15, 5.5, 6.5, 5), 180 * 16, 180 * 16);
    p.drawRect(QRectF(10, 14, 4, 7));
}

void comercio(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
    // The handle's box runs from 2 to 12, so its upper half ends at 7, on the top edge of the
    // case.
    p.drawArc(QRectF(8, 2, 8, 10), 0, 180 * 16);
}

void placa(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2.5, 5, 19, 14), 2, 2);
    p.drawEllipse(QPointF(8, 11), 2, 2);
    p.drawLine(QPointF(5, 16), QPointF(11, 16));
    p.drawLine(QPointF(14, 10), QPointF(19, 10));
    p.drawLine(QPointF(14, 14), QPointF(18, 14));
}

void ubicacion(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
    // A polyline does not close itself, so the lower tip is given first and last.
    p.drawPolyline(QPolygonF() << QPointF(12, 21.5) << QPointF(6, 13) << QPointF(5.5, 9)
                               << QPointF(8, 4.5) << QPointF(12, 3) << QPointF(16, 4.5)
                               << QPointF(18.5, 9) << QPointF(18, 13) << QPointF(12, 21.5));
}

void buzon(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3, 8, 15, 9), 4, 4);
    // The post starts on the underside of the box, 8 + 9 = 17.
    p.drawLine(QPointF(11, 17), QPointF(11, 21));
    p.drawPolyline(QPolygonF() << QPointF(14, 8) << QPointF(14, 3) << QPointF(19, 3));
}

void ciudad(QPainter &p, const QColor &) {
    p.drawRect(QRectF(3, 9, 7, 12));
    p.drawRect(QRectF(10, 3, 11, 18));
    p.drawLine(QPointF(13, 7), QPointF(18, 7));
    p.drawLine(QPointF(13, 11), QPointF(18, 11));
}

void mapa(QPainter &p, const QColor &) {
    // Three panels 6 units wide; top and bottom edges step up and down together by 2.5, which
    // gives the folded look. The two lines after it join the matching corners at 9 and 15.
    p.drawPolygon(QPolygonF() << QPointF(3, 6) << QPointF(9, 3.5) << QPointF(15, 6)
                              << QPointF(21, 3.5) << QPointF(21, 18) << QPointF(15, 20.5)
                              << QPointF(9, 18) << QPointF(3, 20.5));
    p.drawLine(QPointF(9, 3.5), QPointF(9, 18));
    p.drawLine(QPointF(15, 6), QPointF(15, 20.5));
}

void calendario(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
    // The rings cross the page's top edge at 5, two units above and two below.
    p.drawLine(QPointF(8, 3), QPointF(8, 7));
    p.drawLine(QPointF(16, 3), QPointF(16, 7));
}

void evento(QPainter &p, const QColor &color) {
    calendario(p, color);
    // After calendario(), whose page would otherwise be filled along with the day's square.
    p.setBrush(color);
    p.drawRect(QRectF(13.5, 13.5, 3.5, 3.5));
}

void mesa(QPainter &p, const QColor &) {
    p.drawLine(QPointF(3, 9), QPointF(21, 9));
    p.drawLine(QPointF(6, 9), QPointF(5, 20));
    p.drawLine(QPointF(18, 9), QPointF(19, 20));
    p.drawLine(QPointF(6.5, 14), QPointF(17.5, 14));
}

void euro(QPainter &p, const QColor &) {
    // From 50 degrees, anticlockwise through 260, to 310: the 100 degrees left open face right.
    p.drawArc(QRectF(6, 4, 14, 16), 50 * 16, 260 * 16);
    p.drawLine(QPointF(4, 10.5), QPointF(14, 10.5));
    p.drawLine(QPointF(4, 14), QPointF(13, 14));
}

void llevar(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(5, 8, 14, 13), 2, 2);
    p.drawArc(QRectF(8.5, 3, 7, 9), 0, 180 * 16);
}

void cubiertos(QPainter &p, const QColor &) {
    p.drawLine(QPointF(8, 3), QPointF(8, 21));
    p.drawLine(QPointF(5, 3), QPointF(5, 8));
    p.drawLine(QPointF(11, 3), QPointF(11, 8));
    // The lower half of the ellipse, whose middle is at 7.5; it joins the two outer prongs, which
    // run down to 8.
    p.drawArc(QRectF(5, 4, 6, 7), 180 * 16, 180 * 16);
    p.drawLine(QPointF(17, 13), QPointF(17, 21));
    // A quarter ellipse centred on (17, 13), from its top at (17, 3) to its left end at (14, 13):
    // the blade's curved edge, closed by the two lines after it.
    p.drawArc(QRectF(14, 3, 6, 20), 90 * 16, 90 * 16);
    p.drawLine(QPointF(14, 13), QPointF(17, 13));
    p.drawLine(QPointF(17, 3), QPointF(17, 13));
}

void arriba(QPainter &p, const QColor &) {
    p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
}

void abajo(QPainter &p, const QColor &) {
    // The same angle as arriba(), turned over around the middle height of 12.
    p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
}

void moto(QPainter &p, const QColor &) {
    // A box with a band and, on its left, three strokes of 4, 3 and 2 units that end on the same
    // line, as marks of speed.
    p.drawRoundedRect(QRectF(9, 6, 12, 12), 2, 2);
    p.drawLine(QPointF(9, 11), QPointF(21, 11));
    p.drawLine(QPointF(2, 9), QPointF(6, 9));
    p.drawLine(QPointF(3, 13), QPointF(6, 13));
    p.drawLine(QPointF(4, 17), QPointF(6, 17));
}

void informacion(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.drawPoint(QPointF(12, 7.5));
}

void marcaCirculo(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawPolyline(QPolygonF() << QPointF(7.5, 12.5) << QPointF(10.5, 15.5) << QPointF(16.5, 9));
}

void mazo(QPainter &p, const QColor &) {
    // The turned axes apply only to the head and handle; they are undone before the base line,
    // which has to stay level.
    p.save();
    p.translate(12, 12);
    // Negative angles turn anticlockwise: the head, drawn above the centre, ends up at the upper
    // left and the handle's end at the lower right.
    p.rotate(-45);
    p.drawRoundedRect(QRectF(-6, -9, 12, 6), 1.5, 1.5);
    p.drawLine(QPointF(0, -3), QPointF(0, 9));
    p.restore();
    p.drawLine(QPointF(3, 21), QPointF(13, 21));
}

void deslizadores(QPainter &p, const QColor &color) {
    const qreal ys[3] = {6, 12, 18};
    const qreal xs[3] = {8, 16, 11};
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(3, ys[i]), QPointF(21, ys[i]));
        // The brush goes on for the knob only and is taken off again; the line is drawn first so
        // that the knob covers it.
        p.setBrush(color);
        p.drawEllipse(QPointF(xs[i], ys[i]), 2.2, 2.2);
        p.setBrush(Qt::NoBrush);
    }
}

void personaEngranaje(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(9, 7), 3.5, 3.5);
    // The arc from 20 to 160 degrees stops short of a half circle.
    p.drawArc(QRectF(2, 13, 14, 14), 20 * 16, 140 * 16);
    p.drawEllipse(QPointF(18, 17), 2.2, 2.2);
    for (int i = 0; i < 6; ++i) {
        const qreal a = i * M_PI / 3;
        // Six short teeth, 60 degrees apart, from 3.2 to 4.4 units out, detached from the hub of
        // radius 2.2.
        p.drawLine(QPointF(18 + 3.2 * std::cos(a), 17 + 3.2 * std::sin(a)),
                   QPointF(18 + 4.4 * std::cos(a), 17 + 4.4 * std::sin(a)));
    }
}

void archivoSubida(QPainter &p, const QColor &) {
    p.drawPolygon(QPolygonF() << QPointF(5, 2.5) << QPointF(14, 2.5) << QPointF(19, 7.5)
                              << QPointF(19, 21.5) << QPointF(5, 21.5));
    p.drawPolyline(QPolygonF() << QPointF(14, 2.5) << QPointF(14, 7.5) << QPointF(19, 7.5));
    // The arrow points up, its shaft ending at (12, 11), the head's middle point.
    p.drawLine(QPointF(12, 18), QPointF(12, 11));
    p.drawPolyline(QPolygonF() << QPointF(9, 14) << QPointF(12, 11) << QPointF(15, 14));
}

void listaNumerada(QPainter &p, const QColor &) {
    for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + i * 6;
        p.drawLine(QPointF(9, y), QPointF(21, y));
    }
    QFont f = p.font();
    // Also in grid units, because the painter is scaled: on an icon 48 pixels wide the digits are
    // set at 12.
    f.setPixelSize(6);
    f.setBold(true);
    p.setFont(f);
    // Each box is 6 tall and starts 3 above its line, so a centred digit lines up with it: the
    // second box runs from 9 to 15 around the line at 12.
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(1.5, 3 + i * 6, 6, 6), Qt::AlignCenter, QString::number(i + 1));
}

void paleta(QPainter &p, const QColor &color) {
    QPainterPath c;
    c.moveTo(12, 3);
    c.cubicTo(5, 3, 2.5, 8, 2.5, 12);
    c.cubicTo(2.5, 17.5, 7, 21, 12, 21);
    c.cubicTo(14, 21, 14.5, 19, 13.5, 17.5);
    c.cubicTo(12.5, 16, 13.5, 14.5, 15.5, 14.5);
    c.lineTo(18, 14.5);
    c.cubicTo(20.5, 14.5, 21.5, 12.5, 21.5, 11);
    c.cubicTo(21.5, 6, 17, 3, 12, 3);
    p.drawPath(c);
    // Set after the outline, which stays empty; only the four spots of paint are filled.
    p.setBrush(color);
    for (const QPointF &m :
         {QPointF(7.5, 10), QPointF(10.5, 6.5), QPointF(15, 6.5), QPointF(7.5, 15)})
        p.drawEllipse(m, 1.2, 1.2);
}

void lista(QPainter &p, const QColor &) {
    for (int y : {6, 12, 18}) {
        p.drawPoint(QPointF(5, y));
        p.drawLine(QPointF(9, y), QPointF(20, y));
    }
}

// --- workshop ---------------------------------------------------------------------------

void llave(QPainter &p, const QColor &) {
    p.drawLine(QPointF(4.5, 19.5), QPointF(12.5, 11.5));
    QPainterPath cabeza;
    cabeza.arcMoveTo(QRectF(11, 3.5, 9.5, 9.5), 120);
    // Starts at 120 degrees and turns 290, ending at 50: the 70 degrees left open form the jaw,
    // and the handle meets the ring on the opposite side.
    cabeza.arcTo(QRectF(11, 3.5, 9.5, 9.5), 120, 290);
    p.drawPath(cabeza);
}

// The page shared by the two marked calendars. It differs slightly from calendario(): the heading
// line is at 9.5 and the rings end at 6.5. Nothing is filled, so it takes no colour.
void paginaCalendario(QPainter &p) {
    p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
    p.drawLine(QPointF(3.5, 9.5), QPointF(20.5, 9.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 6.5));
    p.drawLine(QPointF(16, 3), QPointF(16, 6.5));
}

void calendarioMarca(QPainter &p, const QColor &) {
    paginaCalendario(p);
    p.drawPolyline(QPolygonF{{8.5, 15}, {11, 17.5}, {15.5, 12.5}});
}

void calendarioCruz(QPainter &p, const QColor &) {
    paginaCalendario(p);
    p.drawLine(QPointF(9.5, 12.5), QPointF(14.5, 17.5));
    p.drawLine(QPointF(14.5, 12.5), QPointF(9.5, 17.5));
}

void tablet(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
    p.drawLine(QPointF(11, 18.5), QPointF(13, 18.5));
}

void portatil(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(5, 5, 14, 10), 1.5, 1.5);
    p.drawLine(QPointF(2.5, 18.5), QPointF(21.5, 18.5));
    // The slanted lines join the screen's lower corners, at 15, to the base line, one unit inside
    // its ends.
    p.drawLine(QPointF(5, 15), QPointF(3.5, 18.5));
    p.drawLine(QPointF(19, 15), QPointF(20.5, 18.5));
}

void coche(QPainter &p, const QColor &) {
    QPainterPath c;
    c.moveTo(3, 16.5);
    c.lineTo(3, 12.5);
    c.lineTo(6, 7.5);
    c.lineTo(18, 7.5);
    c.lineTo(21, 12.5);
    c.lineTo(21, 16.5);
    c.closeSubpath();
    p.drawPath(c);
    // The line joins the two widest points of the body and separates windows from bonnet.
    p.drawLine(QPointF(3, 12.5), QPointF(21, 12.5));
    p.drawEllipse(QPointF(7.5, 18), 1.8, 1.8);
    p.drawEllipse(QPointF(16.5, 18), 1.8, 1.8);
}

void electrodomestico(QPainter &p, const QColor &color) {
    p.drawRoundedRect(QRectF(4.5, 2.5, 15, 19), 2, 2);
    p.drawLine(QPointF(4.5, 7), QPointF(19.5, 7));
    p.drawEllipse(QPointF(12, 14), 4.2, 4.2);
    // Two small knobs inside the strip that the line at 7 cuts off from the door.
    puntos(p, color, {QPointF(8, 4.8), QPointF(11, 4.8)}, 0.9);
}

void television(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(2.5, 6, 19, 12.5), 1.5, 1.5);
    // Both aerials end at (12, 6), the middle of the set's top edge.
    p.drawLine(QPointF(8, 2.5), QPointF(12, 6));
    p.drawLine(QPointF(16, 2.5), QPointF(12, 6));
    p.drawLine(QPointF(8, 21.5), QPointF(16, 21.5));
}

void bandeja(QPainter &p, const QColor &) {
    QPainterPath b;
    b.moveTo(3, 13);
    b.lineTo(6, 5);
    b.lineTo(18, 5);
    b.lineTo(21, 13);
    b.lineTo(21, 19);
    b.lineTo(3, 19);
    b.closeSubpath();
    p.drawPath(b);
    // Runs between the outline's two shoulders at height 13, dipping to 15.5 in the middle as the
    // tray's slot.
    p.drawPolyline(QPolygonF{{3, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {21, 13}});
}

void portapapeles(QPainter &p, const QColor &) {
    p.drawRoundedRect(QRectF(5, 4.5, 14, 17), 2, 2);
    // The clip runs from 2.5 to 6 and so straddles the board's top edge at 4.5.
    p.drawRoundedRect(QRectF(9, 2.5, 6, 3.5), 1, 1);
    p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
    p.drawLine(QPointF(8.5, 14.5), QPointF(15.5, 14.5));
    p.drawLine(QPointF(8.5, 18), QPointF(12.5, 18));
}

void cruzCirculo(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
    p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
}

void bandera(QPainter &p, const QColor &) {
    p.drawLine(QPointF(5, 21.5), QPointF(5, 3));
    QPainterPath t;
    t.moveTo(5, 4);
    // The cloth starts and ends on the pole, at 4 and 13, so the pole closes its left side; the
    // lower wave repeats the upper one in the other direction.
    t.cubicTo(9, 2, 13, 6, 19, 4);
    t.lineTo(19, 13);
    t.cubicTo(13, 15, 9, 11, 5, 13);
    p.drawPath(t);
}

void escaner(QPainter &p, const QColor &) {
    // Four separate corners frame the bars; each is a line bent at a right angle with arms of 4
    // units.
    p.drawPolyline(QPolygonF{{3, 8}, {3, 4}, {7, 4}});
    p.drawPolyline(QPolygonF{{17, 4}, {21, 4}, {21, 8}});
    p.drawPolyline(QPolygonF{{21, 16}, {21, 20}, {17, 20}});
    p.drawPolyline(QPolygonF{{7, 20}, {3, 20}, {3, 16}});
    for (qreal x : {7.5, 10.5, 13.5, 16.5}) p.drawLine(QPointF(x, 8), QPointF(x, 16));
}

void nota(QPainter &p, const QColor &) {
    QPainterPath h;
    h.moveTo(4, 4);
    h.lineTo(20, 4);
    h.lineTo(20, 14);
    h.lineTo(14, 20);
    h.lineTo(4, 20);
    h.closeSubpath();
    p.drawPath(h);
    // With the cut corner's diagonal these two lines form the triangle of the folded paper.
    p.drawPolyline(QPolygonF{{20, 14}, {14, 14}, {14, 20}});
    p.drawLine(QPointF(8, 9), QPointF(16, 9));
}

void categoria(QPainter &p, const QColor &color) {
    p.setBrush(color);
    // Only fills are drawn, so the pen width has no effect on this glyph. Pen and brush are left
    // changed for pintarIcono() to restore.
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(12, 2.5), QPointF(17.5, 11), QPointF(6.5, 11)}));
    p.drawEllipse(QPointF(17.2, 17.2), 4.3, 4.3);
    p.drawRoundedRect(QRectF(2.8, 13, 8.4, 8.4), 1.2, 1.2);
}

void prohibido(QPainter &p, const QColor &) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    // Both ends lie on the circle: 9 × 0.707 is about 6.4, and 12 minus and plus that gives 5.6
    // and 18.4.
    p.drawLine(QPointF(5.6, 5.6), QPointF(18.4, 18.4));
}

void codigoBarras(QPainter &p, const QColor &) {
    // The bars share one thickness; the uneven gaps of 3, 4, 2.5, 3.5 and 3 give the look of a
    // code.
    for (qreal x : {4.0, 7.0, 11.0, 13.5, 17.0, 20.0}) p.drawLine(QPointF(x, 5), QPointF(x, 19));
}

void historial(QPainter &p, const QColor &) {
    QPainterPath a;
    a.arcMoveTo(QRectF(3.5, 3.5, 17, 17), 160);
    // Clockwise from 160 degrees for 320, which leaves 40 degrees open on the left. The arc starts
    // near (4, 9.1), where the arrow's head is drawn next.
    a.arcTo(QRectF(3.5, 3.5, 17, 17), 160, -320);
    p.drawPath(a);
    p.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(3.9, 9.3), QPointF(6.8, 8.2)}));
    p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
}

void fotoMas(QPainter &p, const QColor &) {
    QPainterPath c;
    c.moveTo(3, 8);
    c.lineTo(7, 8);
    c.lineTo(8.5, 5.5);
    c.lineTo(13, 5.5);
    // The camera's outline stops at (13, 5.5) and resumes at (19, 12), which leaves the upper
    // right corner free for the plus sign.
    p.drawPath(c);
    p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 19), QPointF(19, 19), QPointF(19, 12)}));
    p.drawEllipse(QPointF(11, 13), 3.2, 3.2);
    p.drawLine(QPointF(19, 2.5), QPointF(19, 8.5));
    p.drawLine(QPointF(16, 5.5), QPointF(22, 5.5));
}

// One row a glyph: its drawing and its pen's width on the grid.
struct Glifo {
    Icono icono;
    // A plain function pointer lets the table be a compile-time constant, which the check on its
    // order needs.
    void (*dibujar)(QPainter &, const QColor &);
    // Used by the rows that give no width of their own.
    qreal grosor = 2.0;
};

// The registry, in the enum's order. A new glyph is a function above, a value in the
// enum and its row here.
constexpr Glifo kGlifos[] = {
    {Icono::Atras, atras},
    {Icono::Casa, casa},
    {Icono::Chevron, chevron},
    {Icono::Retroceso, retroceso},
    {Icono::Cara, cara},
    {Icono::Lapiz, lapiz},
    {Icono::Papelera, papelera},
    {Icono::Pin, pin},
    {Icono::Documento, documento},
    {Icono::Personas, personas},
    {Icono::Caja, caja},
    {Icono::Etiqueta, etiqueta},
    {Icono::Camion, camion},
    {Icono::Grafica, grafica},
    {Icono::Billetes, billetes},
    {Icono::Tarjeta, tarjeta},
    {Icono::Movil, movil},
    {Icono::Banco, banco},
    {Icono::Ojo, ojo},
    {Icono::Recibo, recibo},
    {Icono::Impresora, impresora},
    {Icono::Guardar, guardar},
    {Icono::Cerrar, cerrar},
    {Icono::Sobre, sobre, 1.8},
    {Icono::Candado, candado, 1.8},
    {Icono::OjoTachado, ojoTachado},
    {Icono::Escudo, escudo, 1.8},
    {Icono::Marca, marca, 2.6},
    {Icono::AvisoCirculo, avisoCirculo, 1.8},
    {Icono::Mas, mas, 1.8},
    {Icono::Terminal, terminal, 1.8},
    {Icono::Ordenador, ordenador, 1.8},
    {Icono::Sol, sol},
    {Icono::Luna, luna},
    {Icono::Salir, salir},
    {Icono::AvisoTriangulo, avisoTriangulo},
    {Icono::CajaRegistradora, cajaRegistradora},
    {Icono::LlaveCirculo, llaveCirculo},
    {Icono::Mosaico, mosaico},
    {Icono::Lupa, lupa},
    {Icono::Reloj, reloj},
    {Icono::DocumentoRedondeado, documentoRedondeado},
    {Icono::MasCirculo, masCirculo},
    {Icono::Dispositivos, dispositivos},
    {Icono::RelojCandado, relojCandado},
    {Icono::Copiar, copiar, 1.8},
    {Icono::CandadoCerrado, candadoCerrado},
    {Icono::CandadoAbierto, candadoAbierto},
    {Icono::CandadoLleno, candadoLleno},
    {Icono::CandadoLlenoAbierto, candadoLlenoAbierto},
    {Icono::Persona, persona},
    {Icono::PersonaHombros, personaHombros},
    {Icono::PersonaMas, personaMas, 1.9},
    {Icono::Resumen, resumen},
    {Icono::LupaTachada, lupaTachada},
    {Icono::Telefono, telefono, 1.9},
    {Icono::Edificio, edificio, 1.9},
    {Icono::Categorias, categorias, 1.8},
    {Icono::Inventario, inventario, 1.8},
    {Icono::NotaLapiz, notaLapiz, 1.8},
    {Icono::Ajustes, ajustes},
    {Icono::Actualizacion, actualizacion},
    {Icono::Descarga, descarga},
    {Icono::Huella, huella},
    {Icono::Pareja, pareja},
    {Icono::Tienda, tienda, 1.8},
    {Icono::Comercio, comercio, 1.7},
    {Icono::Placa, placa, 1.7},
    {Icono::Ubicacion, ubicacion, 1.7},
    {Icono::Buzon, buzon, 1.7},
    {Icono::Ciudad, ciudad, 1.7},
    {Icono::Mapa, mapa, 1.7},
    {Icono::Calendario, calendario},
    {Icono::Evento, evento},
    {Icono::Mesa, mesa},
    {Icono::Euro, euro},
    {Icono::Llevar, llevar},
    {Icono::Cubiertos, cubiertos},
    {Icono::Arriba, arriba},
    {Icono::Abajo, abajo},
    {Icono::Moto, moto},
    {Icono::Informacion, informacion, 1.8},
    {Icono::MarcaCirculo, marcaCirculo, 2.2},
    {Icono::Mazo, mazo, 1.8},
    {Icono::Deslizadores, deslizadores, 1.8},
    {Icono::PersonaEngranaje, personaEngranaje, 1.8},
    {Icono::ArchivoSubida, archivoSubida, 1.8},
    {Icono::ListaNumerada, listaNumerada, 1.8},
    {Icono::Paleta, paleta, 1.8},
    {Icono::Lista, lista},
    {Icono::Llave, llave},
    {Icono::CalendarioMarca, calendarioMarca, 1.8},
    {Icono::CalendarioCruz, calendarioCruz, 1.8},
    {Icono::Tablet, tablet, 1.8},
    {Icono::Portatil, portatil, 1.8},
    {Icono::Coche, coche, 1.8},
    {Icono::Electrodomestico, electrodomestico, 1.8},
    {Icono::Television, television, 1.8},
    {Icono::Bandeja, bandeja, 1.8},
    {Icono::Portapapeles, portapapeles, 1.8},
    {Icono::CruzCirculo, cruzCirculo, 1.8},
    {Icono::Bandera, bandera, 1.8},
    {Icono::Escaner, escaner, 1.8},
    {Icono::Nota, nota, 1.8},
    {Icono::Categoria, categoria},
    {Icono::Prohibido, prohibido},
    {Icono::CodigoBarras, codigoBarras, 1.6},
    {Icono::Historial, historial, 1.8},
    {Icono::FotoMas, fotoMas, 1.8},
};

// Compares each row's enum value with its position, then the number of rows with Cuantos. Swapping
// the first two rows fails at once, as Casa is 1 where 0 is expected; leaving out the last row
// passes the loop but fails the count.
constexpr bool enOrden() {
    int i = 0;
    for (const Glifo &g : kGlifos)
        if (static_cast<int>(g.icono) != i++) return false;
    return i == static_cast<int>(Icono::Cuantos);
}
// pintarIcono() uses the enum value as an index, so a table out of order would draw the wrong
// glyph; this stops the build instead.
static_assert(enOrden(), "kGlifos lists every Icono once, in the enum's order");

}  // namespace

// `icono` must be a real glyph, below Cuantos, since it indexes the table directly. A `grosor` of
// zero or less means the glyph's own width.
void pintarIcono(QPainter &p, Icono icono, const QRectF &rect, const QColor &color, qreal grosor) {
    const Glifo &g = kGlifos[static_cast<int>(icono)];
    // Glyphs and prepararRejilla() change transform, pen, brush and font freely; this pair is what
    // keeps that from the caller's painter.
    p.save();
    prepararRejilla(p, rect, color, grosor > 0 ? grosor : g.grosor);
    g.dibujar(p, color);
    p.restore();
}

namespace {

// Draws the icon afresh at whatever size it is asked for, so it stays sharp when a
// component shows it larger than its nominal size.
class MotorIcono : public QIconEngine {
public:
    // `px` is only the nominal size reported to Qt; it does not limit the size at which the icon
    // is drawn.
    MotorIcono(DibujoIcono dibujo, QColor color, int px)
        : dibujo_(std::move(dibujo)), color_(std::move(color)), px_(px) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode modo, QIcon::State) override {
        QColor c = color_;
        // The disabled look scales the colour's own opacity: an opaque colour goes to 0.38, one at
        // half opacity to 0.19. Other modes keep the colour as given.
        if (modo == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38);
        dibujo_(*painter, rect, c);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode modo, QIcon::State estado) override {
        QPixmap pm(size);
        // A new QPixmap has undefined content, so it is cleared before the strokes are laid on it.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), modo, estado);
        return pm;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode modo, QIcon::State estado,
                         qreal escala) override {
        // Drawn at the full number of device pixels and then labelled with the ratio: 24 by 24 at
        // a scale of 2 gives 48 by 48 pixels that still take up 24 by 24 on screen.
        QPixmap pm = pixmap(size * escala, modo, estado);
        pm.setDevicePixelRatio(escala);
        return pm;
    }
    // Any requested size can be drawn exactly, so none is reduced to the nominal one.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(px_, px_)}; }
    // QIcon asks for a copy when a shared icon has to be detached; the copy carries the same
    // drawing, colour and size.
    QIconEngine *clone() const override { return new MotorIcono(dibujo_, color_, px_); }
    QString key() const override { return QStringLiteral("qx-icono"); }

private:
    DibujoIcono dibujo_;
    QColor color_;
    int px_;
};

}  // namespace

QIcon iconoDibujado(DibujoIcono dibujo, const QColor &color, int px) {
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new MotorIcono(std::move(dibujo), color, px));
}

VistaIcono::VistaIcono(DibujoIcono dibujo, const QColor &color, int px, QWidget *parent)
    : QWidget(parent), dibujo_(std::move(dibujo)), color_(color) {
    setFixedSize(px, px);
    // Clicks pass through to what lies beneath, so an icon placed on a button does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VistaIcono::setColor(const QColor &color) {
    // Setting the same colour again causes no repaint.
    if (color_ == color) return;
    color_ = color;
    update();
}

void VistaIcono::paintEvent(QPaintEvent *) {
    QPainter p(this);
    // The painter is new for each paint event, so nothing the drawing changes carries over to the
    // next.
    dibujo_(p, QRectF(rect()), color_);
}

VistaIcono *vistaIcono(Icono icono, const QColor &color, int px, QWidget *parent, qreal grosor) {
    // The function captures `icono` and `grosor` by value because it runs at each repaint, long
    // after this call has returned. The colour comes in as an argument, so setColor() takes effect
    // without building the function again.
    return new VistaIcono([icono, grosor](QPainter &p, const QRectF &r,
                                          const QColor &c) { pintarIcono(p, icono, r, c, grosor); },
                          color, px, parent);
}

QIcon icono(Icono icono, const QColor &color, int px, qreal grosor) {
    // As in vistaIcono(), the colour is passed at each drawing; here that lets the engine hand
    // over the faded one for a disabled icon.
    return iconoDibujado([icono, grosor](QPainter &p, const QRectF &r,
                                         const QColor &c) { pintarIcono(p, icono, r, c, grosor); },
                         color, px);
}

Icono iconoDe(MedioPago medio) {
    switch (medio.valor()) {
    case MedioPago::efectivo:
        return Icono::Billetes;
    case MedioPago::tarjeta:
        return Icono::Tarjeta;
    case MedioPago::bizum:
        return Icono::Movil;
    case MedioPago::transferencia:
        return Icono::Banco;
    }
    // A value that matches none of the cases gets the banknotes, the same as cash.
    return Icono::Billetes;
}

}  // namespace qx

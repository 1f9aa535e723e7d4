// The family icons of the icon registry (iconos.h): 23 drawings in three trade groups.

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace qx {

namespace {

// The drawing tools of one paint call: points and lengths as fractions of the box, and
// the four paints (the colour, a stroke of it, a tint of it, translucent white).
struct LienzoFamilia {
    // Held by reference, so the const methods still change the painter, and a pen or brush set for
    // one shape stays set for the next.
    QPainter &p;
    qreal w, h;
    QColor c;

    QPointF pt(qreal x, qreal y) const { return QPointF(x * w, y * h); }
    // Placed by its upper left corner; `centrada` takes the same fractions but places by the
    // centre.
    QRectF caja(qreal x, qreal y, qreal rw, qreal rh) const {
        return QRectF(x * w, y * h, rw * w, rh * h);
    }
    // The centre is turned into a corner before scaling: (0.5, 0.6, 0.5, 0.58) covers x from 0.25
    // to 0.75 and y from 0.31 to 0.89.
    QRectF centrada(qreal cx, qreal cy, qreal rw, qreal rh) const {
        return QRectF((cx - rw / 2) * w, (cy - rh / 2) * h, rw * w, rh * h);
    }
    // The new alpha replaces the one in `c` rather than multiplying it, so a colour that is
    // already translucent gets `a` itself. `a` runs from 0 to 1.
    QColor tinta(qreal a) const {
        QColor t = c;
        t.setAlphaF(a);
        return t;
    }
    // Alpha is rounded to the 0 to 255 scale: 0.5 gives 127.5, stored as 128.
    static QColor blanco(qreal a) { return QColor(255, 255, 255, int(qRound(a * 255))); }

    // This turns the pen off, so a drawing that strokes lines after a filled shape has to call
    // `trazo` again first.
    void relleno(const QColor &col) const {
        p.setPen(Qt::NoPen);
        p.setBrush(col);
    }
    // A stroke `s` × w wide with round caps (the colour's stroke) or flat ends.
    void trazo(const QColor &col, qreal s, bool redondo = true) const {
        p.setPen(
            QPen(col, s * w, Qt::SolidLine, redondo ? Qt::RoundCap : Qt::FlatCap, Qt::RoundJoin));
        // QPainter fills even an open path when a brush is set, joining its ends; with no brush
        // only the stroke shows.
        p.setBrush(Qt::NoBrush);
    }
    void linea(qreal x1, qreal y1, qreal x2, qreal y2) const { p.drawLine(pt(x1, y1), pt(x2, y2)); }
    void ovalo(const QColor &col, qreal cx, qreal cy, qreal rw, qreal rh) const {
        relleno(col);
        p.drawEllipse(centrada(cx, cy, rw, rh));
    }
    // The radius is a fraction of the width on both axes, so the circle stays round in a box that
    // is not square.
    void circulo(const QColor &col, qreal cx, qreal cy, qreal r) const {
        relleno(col);
        p.drawEllipse(pt(cx, cy), r * w, r * w);
    }
    // The points come as plain fractions and are scaled here; the last one joins the first without
    // being repeated.
    void poligono(const QColor &col, std::initializer_list<QPointF> fracciones) const {
        QPolygonF pol;
        for (const QPointF &f : fracciones) pol << pt(f.x(), f.y());
        relleno(col);
        p.drawPolygon(pol);
    }
    // `r` is already scaled and `radio` is in the painter's units, so the corners keep their
    // radius when the box grows.
    void redondeado(const QColor &col, QRectF r, qreal radio) const {
        relleno(col);
        p.drawRoundedRect(r, radio, radio);
    }
    // A rectangle with its upper corners of `arriba` and lower ones of `abajo` pixels.
    void dosRadios(const QColor &col, QRectF r, qreal arriba, qreal abajo) const {
        QPainterPath path;
        // The outline runs clockwise from just below the upper left corner. Qt's angles grow
        // anticlockwise, hence the sweeps of -90, and each arcTo first draws the straight edge
        // from where the path stands.
        path.moveTo(r.left(), r.top() + arriba);
        path.arcTo(QRectF(r.left(), r.top(), 2 * arriba, 2 * arriba), 180, -90);
        path.arcTo(QRectF(r.right() - 2 * arriba, r.top(), 2 * arriba, 2 * arriba), 90, -90);
        path.arcTo(QRectF(r.right() - 2 * abajo, r.bottom() - 2 * abajo, 2 * abajo, 2 * abajo), 0,
                   -90);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * abajo, 2 * abajo, 2 * abajo), 270, -90);
        path.closeSubpath();
        relleno(col);
        p.drawPath(path);
    }
    // An open arc: start and sweep in radians, clockwise from the x axis.
    void arco(QRectF r, qreal inicio, qreal barrido) const {
        QPainterPath path;
        // Qt measures degrees anticlockwise, so start and sweep change sign. A start of -π/2 with
        // a sweep of π becomes 90 and -180: from the top, by the right side, to the bottom. The
        // stroke is whatever `trazo` set before.
        path.arcMoveTo(r, -qRadiansToDegrees(inicio));
        path.arcTo(r, -qRadiansToDegrees(inicio), -qRadiansToDegrees(barrido));
        p.drawPath(path);
    }
};

using L = const LienzoFamilia &;
// Gives an unscaled point for the lists of `poligono`; a point from `pt` there would be scaled
// twice.
QPointF f(qreal x, qreal y) { return QPointF(x, y); }

// ---- hairdressing

void dibujoTijera(L l) {
    l.trazo(l.c, 0.09);
    l.linea(0.22, 0.72, 0.78, 0.22);
    l.linea(0.22, 0.82, 0.78, 0.50);
    l.circulo(l.c, 0.50, 0.47, 0.08);
    // The pivot circle has switched the pen off, so the stroke is set again for the rings.
    l.trazo(l.c, 0.09);
    // A sweep of 1.8π is 324 degrees and leaves a gap of 36. Here the gap lies between 36 and 72
    // degrees above the x axis, towards the blades; in the next ring it is centred on the right.
    l.arco(l.centrada(0.20, 0.76, 0.22, 0.22), -M_PI / 5, 1.8 * M_PI);
    l.arco(l.centrada(0.20, 0.86, 0.22, 0.22), M_PI / 10, 1.8 * M_PI);
}

void dibujoPeinado(L l) {
    l.ovalo(l.c, 0.5, 0.6, 0.5, 0.58);
    l.trazo(l.c, 0.08);
    // The side strands mirror each other about x = 0.5 (0.3 and 0.7, 0.12 and 0.88, 0.1 and 0.9);
    // the middle one bends to the left. They start at the upper part of the oval, so they join it.
    QPainterPath a, b, m;
    a.moveTo(l.pt(0.3, 0.34));
    a.quadTo(l.pt(0.12, 0.32), l.pt(0.1, 0.2));
    b.moveTo(l.pt(0.7, 0.34));
    b.quadTo(l.pt(0.88, 0.32), l.pt(0.9, 0.2));
    m.moveTo(l.pt(0.5, 0.3));
    m.quadTo(l.pt(0.52, 0.08), l.pt(0.4, 0.04));
    l.p.drawPath(a);
    l.p.drawPath(b);
    l.p.drawPath(m);
}

void dibujoChampu(L l) {
    l.dosRadios(l.c, l.caja(0.22, 0.32, 0.56, 0.6), 6, 10);
    l.redondeado(l.c, l.caja(0.34, 0.18, 0.32, 0.16), 4);
    l.trazo(l.c, 0.08);
    l.linea(0.5, 0.05, 0.5, 0.18);
    l.poligono(l.c, {f(0.3, 0.07), f(0.7, 0.07), f(0.62, 0.14), f(0.38, 0.14)});
    l.redondeado(l.tinta(0.3), l.caja(0.28, 0.4, 0.08, 0.4), 4);
}

void dibujoSecador(L l) {
    l.ovalo(l.c, 0.46, 0.4, 0.72, 0.4);
    l.redondeado(l.c, l.caja(0.28, 0.55, 0.22, 0.36), 8);
    l.poligono(l.c, {f(0.78, 0.3), f(0.96, 0.26), f(0.96, 0.54), f(0.78, 0.5)});
    l.trazo(l.c, 0.06);
    l.linea(0.99, 0.3, 1.04, 0.24);
    l.linea(0.99, 0.4, 1.05, 0.4);
    l.linea(0.99, 0.5, 1.04, 0.56);
}

void dibujoNavaja(L l) {
    l.redondeado(l.c, l.caja(0.1, 0.55, 0.8, 0.34), 10);
    l.poligono(l.c, {f(0.1, 0.15), f(0.9, 0.15), f(0.96, 0.35), f(0.9, 0.55), f(0.1, 0.55)});
    l.relleno(l.tinta(0.35));
    l.p.drawRect(l.caja(0.1, 0.24, 0.8, 0.06));
    l.trazo(l.tinta(0.5), 0.05, false);
    l.linea(0.1, 0.55, 0.9, 0.55);
}

void dibujoLaca(L l) {
    l.redondeado(l.c, l.caja(0.24, 0.24, 0.52, 0.66), 8);
    l.redondeado(l.c, l.caja(0.3, 0.14, 0.4, 0.12), 4);
    l.trazo(l.c, 0.07);
    // The strokes start to the right of the cap, whose edge is at 0.7. Round ends reach back half
    // the width, 0.035, so the first begins at 0.705 and just clears it.
    l.linea(0.74, 0.14, 0.86, 0.06);
    l.linea(0.76, 0.2, 0.92, 0.16);
    l.linea(0.74, 0.08, 0.8, 0.02);
}

// ---- bar and restaurant

void dibujoCafe(L l) {
    l.ovalo(l.c, 0.5, 0.87, 0.72, 0.14);
    l.poligono(l.c, {f(0.2, 0.46), f(0.8, 0.46), f(0.85, 0.8), f(0.15, 0.8)});
    l.trazo(l.c, 0.08);
    // The right half of an ellipse, with its ends at x = 0.84 and y = 0.49 and 0.77. The round
    // ends reach 0.04 further left, so the handle meets the side of the cup.
    l.arco(l.centrada(0.84, 0.63, 0.26, 0.28), -M_PI / 2, M_PI);
    l.trazo(l.c, 0.07);
    for (qreal x : {0.35, 0.55}) {
        QPainterPath v;
        v.moveTo(l.pt(x, 0.36));
        // The two control points lie on opposite sides of `x`, which makes the curve an S: for
        // 0.35 they are at 0.29 and 0.41.
        v.cubicTo(l.pt(x - 0.06, 0.26), l.pt(x + 0.06, 0.14), l.pt(x, 0.04));
        l.p.drawPath(v);
    }
}

void dibujoCerveza(L l) {
    l.poligono(l.c, {f(0.18, 0.26), f(0.7, 0.26), f(0.76, 0.88), f(0.12, 0.88)});
    // The three circles overlap (0.17 to 0.37, then 0.32 to 0.56), and where two layers of half
    // white meet the white is about 0.75.
    l.circulo(LienzoFamilia::blanco(0.5), 0.27, 0.24, 0.1);
    l.circulo(LienzoFamilia::blanco(0.5), 0.44, 0.2, 0.12);
    l.circulo(LienzoFamilia::blanco(0.5), 0.61, 0.24, 0.1);
    // The white circles left the pen off, so the handle needs its stroke set here.
    l.trazo(l.c, 0.08);
    l.arco(l.centrada(0.83, 0.58, 0.28, 0.32), -M_PI / 2, M_PI);
    l.circulo(LienzoFamilia::blanco(0.5), 0.36, 0.56, 0.05);
    l.circulo(LienzoFamilia::blanco(0.5), 0.52, 0.72, 0.04);
}

void dibujoPincho(L l) {
    l.ovalo(l.c, 0.5, 0.68, 0.76, 0.4);
    l.trazo(l.c, 0.07);
    l.linea(0.5, 0.2, 0.5, 0.5);
    l.circulo(l.c, 0.5, 0.14, 0.1);
    // Flat ends keep the band inside the circle, which spans 0.4 to 0.6: round ones would carry it
    // from 0.42 back to 0.395.
    l.trazo(LienzoFamilia::blanco(0.6), 0.05, false);
    l.linea(0.42, 0.14, 0.58, 0.14);
    l.ovalo(l.tinta(0.55), 0.5, 0.54, 0.5, 0.14);
}

void dibujoPlato(L l) {
    l.ovalo(l.c, 0.5, 0.58, 0.74, 0.5);
    l.ovalo(l.tinta(0.3), 0.5, 0.58, 0.54, 0.35);
    l.trazo(l.c, 0.07);
    l.linea(0.18, 0.12, 0.18, 0.86);
    l.trazo(l.c, 0.05);
    // The middle line retraces the top of the handle drawn above, so only the outer two add new
    // shape.
    for (qreal x : {0.12, 0.18, 0.24}) l.linea(x, 0.12, x, 0.36);
    l.trazo(l.c, 0.07);
    l.linea(0.82, 0.12, 0.82, 0.86);
    // The blade's edge is an open curve drawn with the stroke set just above; with no brush, the
    // space between it and the handle stays empty.
    QPainterPath hoja;
    hoja.moveTo(l.pt(0.82, 0.12));
    hoja.quadTo(l.pt(0.9, 0.22), l.pt(0.86, 0.42));
    l.p.drawPath(hoja);
}

void dibujoRefresco(L l) {
    l.poligono(l.c, {f(0.22, 0.22), f(0.78, 0.22), f(0.86, 0.9), f(0.14, 0.9)});
    l.redondeado(l.c, l.caja(0.16, 0.16, 0.68, 0.1), 4);
    l.trazo(l.c, 0.09);
    // The line starts inside the lid, which covers y from 0.16 to 0.26, so its lower round end
    // merges with it.
    l.linea(0.68, 0.18, 0.86, 0.04);
    l.circulo(LienzoFamilia::blanco(0.4), 0.4, 0.5, 0.05);
    l.circulo(LienzoFamilia::blanco(0.4), 0.58, 0.64, 0.04);
    l.circulo(LienzoFamilia::blanco(0.4), 0.44, 0.76, 0.035);
}

void dibujoChupito(L l) {
    l.poligono(l.c, {f(0.3, 0.14), f(0.7, 0.14), f(0.78, 0.86), f(0.22, 0.86)});
    l.poligono(LienzoFamilia::blanco(0.35),
               {f(0.33, 0.2), f(0.39, 0.2), f(0.33, 0.8), f(0.28, 0.8)});
    // At y = 0.3 the glass reaches from about 0.282 to 0.718. Flat ends stop the line at 0.29 and
    // 0.71, inside it; round ones would stick out by 0.03 at each end.
    l.trazo(LienzoFamilia::blanco(0.5), 0.06, false);
    l.linea(0.29, 0.3, 0.71, 0.3);
}

void dibujoCombinado(L l) {
    l.poligono(l.c, {f(0.1, 0.1), f(0.9, 0.1), f(0.5, 0.66)});
    l.poligono(LienzoFamilia::blanco(0.35), {f(0.26, 0.18), f(0.74, 0.18), f(0.5, 0.52)});
    l.trazo(l.c, 0.08);
    // The stem starts at the lower tip of the triangle, (0.5, 0.66), and ends on the foot.
    l.linea(0.5, 0.66, 0.5, 0.88);
    l.linea(0.28, 0.88, 0.72, 0.88);
    l.circulo(l.c, 0.66, 0.18, 0.08);
    l.trazo(l.c, 0.05);
    l.linea(0.46, 0.14, 0.74, 0.14);
}

void dibujoHamburguesa(L l) {
    QPainterPath pan;
    pan.moveTo(l.pt(0.1, 0.42));
    // Both control points are at 0.1, but the curve only reaches (2 × 0.42 + 6 × 0.1) / 8 = 0.18
    // at its middle.
    pan.cubicTo(l.pt(0.1, 0.1), l.pt(0.9, 0.1), l.pt(0.9, 0.42));
    pan.closeSubpath();
    l.relleno(l.c);
    l.p.drawPath(pan);
    // Only the first pair names its type; the element type of the list is deduced from it.
    for (auto [x, y] : {std::pair{0.34, 0.26}, {0.5, 0.2}, {0.66, 0.26}})
        l.circulo(LienzoFamilia::blanco(0.55), x, y, 0.04);
    l.relleno(l.tinta(0.35));
    // Each layer begins where the one above ends: 0.42 + 0.12 = 0.54, then 0.54 + 0.14 = 0.68,
    // where the lower bun starts. Changing one height means moving those below.
    l.p.drawRect(l.caja(0.08, 0.42, 0.84, 0.12));
    l.redondeado(l.tinta(0.6), l.caja(0.1, 0.54, 0.8, 0.14), 4);
    QPainterPath base;
    base.moveTo(l.pt(0.1, 0.68));
    base.lineTo(l.pt(0.9, 0.68));
    base.cubicTo(l.pt(0.9, 0.94), l.pt(0.1, 0.94), l.pt(0.1, 0.68));
    l.relleno(l.c);
    l.p.drawPath(base);
}

void dibujoComplementos(L l) {
    l.trazo(l.c, 0.12);
    // The lower ends, at 0.46, lie below the upper edge of the box at 0.44, so no gap shows
    // between them.
    l.linea(0.28, 0.46, 0.24, 0.12);
    l.linea(0.42, 0.46, 0.41, 0.06);
    l.linea(0.56, 0.46, 0.58, 0.08);
    l.linea(0.7, 0.46, 0.75, 0.12);
    l.poligono(l.c, {f(0.18, 0.44), f(0.82, 0.44), f(0.9, 0.9), f(0.1, 0.9)});
    l.relleno(l.tinta(0.4));
    l.p.drawRect(l.caja(0.14, 0.58, 0.72, 0.1));
}

void dibujoPostre(L l) {
    l.poligono(l.tinta(0.4), {f(0.22, 0.54), f(0.78, 0.54), f(0.5, 0.96)});
    l.trazo(l.tinta(0.3), 0.05, false);
    // These lines and the cone come before the ball, which covers their upper ends at y = 0.6;
    // drawn later, they would cross it.
    l.linea(0.5, 0.96, 0.38, 0.6);
    l.linea(0.5, 0.96, 0.62, 0.6);
    l.circulo(l.c, 0.5, 0.4, 0.3);
    l.circulo(l.tinta(0.4), 0.66, 0.28, 0.18);
    l.circulo(LienzoFamilia::blanco(0.55), 0.4, 0.3, 0.08);
}

// ---- clothing and fashion

void dibujoCamiseta(L l) {
    QPainterPath c;
    c.moveTo(l.pt(0.2, 0.14));
    // The control point at y = 0 lifts the collar only to 0.07 at the middle, so the white line,
    // which starts at 0.1, stays on the shirt.
    c.quadTo(l.pt(0.5, 0.0), l.pt(0.8, 0.14));
    c.lineTo(l.pt(0.98, 0.26));
    c.lineTo(l.pt(0.98, 0.52));
    c.lineTo(l.pt(0.78, 0.44));
    c.lineTo(l.pt(0.78, 0.92));
    c.lineTo(l.pt(0.22, 0.92));
    c.lineTo(l.pt(0.22, 0.44));
    c.lineTo(l.pt(0.02, 0.52));
    c.lineTo(l.pt(0.02, 0.26));
    c.closeSubpath();
    l.relleno(l.c);
    l.p.drawPath(c);
    l.trazo(LienzoFamilia::blanco(0.2), 0.05, false);
    l.linea(0.5, 0.1, 0.5, 0.5);
}

void dibujoPantalon(L l) {
    l.redondeado(l.c, l.caja(0.08, 0.06, 0.84, 0.14), 4);
    // Both legs share the slanted edge from (0.52, 0.2) to (0.48, 0.92); the second has its own
    // tint so that they can be told apart.
    l.poligono(l.c, {f(0.08, 0.2), f(0.52, 0.2), f(0.48, 0.92), f(0.08, 0.92)});
    l.poligono(l.tinta(0.6), {f(0.52, 0.2), f(0.92, 0.2), f(0.92, 0.92), f(0.48, 0.92)});
    l.trazo(LienzoFamilia::blanco(0.3), 0.04, false);
    l.linea(0.5, 0.2, 0.5, 0.5);
}

void dibujoFalda(L l) {
    l.redondeado(l.c, l.caja(0.22, 0.06, 0.56, 0.14), 4);
    QPainterPath s;
    s.moveTo(l.pt(0.22, 0.2));
    s.lineTo(l.pt(0.78, 0.2));
    s.lineTo(l.pt(0.96, 0.92));
    // The hem rises to 0.5 × 0.92 + 0.5 × 0.84 = 0.88 at the middle. The folds end at 0.86, so
    // they stay on the cloth.
    s.quadTo(l.pt(0.5, 0.84), l.pt(0.04, 0.92));
    s.closeSubpath();
    l.relleno(l.c);
    l.p.drawPath(s);
    l.trazo(LienzoFamilia::blanco(0.2), 0.04, false);
    l.linea(0.4, 0.26, 0.3, 0.86);
    l.linea(0.5, 0.26, 0.5, 0.86);
    l.linea(0.6, 0.26, 0.7, 0.86);
}

void dibujoBolso(L l) {
    l.trazo(l.c, 0.08);
    // Starting at π, clockwise on the screen, the arc goes from the left over the top to the
    // right.
    l.arco(l.centrada(0.5, 0.3, 0.5, 0.36), M_PI, M_PI);
    l.dosRadios(l.c, l.caja(0.1, 0.4, 0.8, 0.52), 6, 12);
    l.redondeado(LienzoFamilia::blanco(0.4), l.centrada(0.5, 0.52, 0.22, 0.1), 3);
    l.trazo(LienzoFamilia::blanco(0.18), 0.04, false);
    // Runs from the lower edge of the clasp, 0.52 + 0.05 = 0.57, to the bottom of the bag, 0.4 +
    // 0.52 = 0.92.
    l.linea(0.5, 0.57, 0.5, 0.92);
}

void dibujoCinturon(L l) {
    l.redondeado(l.c, l.caja(0.04, 0.36, 0.92, 0.28), 6);
    // The buckle is taller than the strap (0.30 to 0.70 against 0.36 to 0.64), so it stands out
    // although both have the same colour.
    l.redondeado(l.c, l.caja(0.04, 0.3, 0.22, 0.4), 4);
    l.redondeado(LienzoFamilia::blanco(0.45), l.caja(0.1, 0.37, 0.1, 0.26), 2);
    l.trazo(LienzoFamilia::blanco(0.55), 0.05, true);
    l.linea(0.16, 0.3, 0.16, 0.52);
    for (qreal x : {0.56, 0.66, 0.76, 0.86}) l.circulo(l.tinta(0.4), x, 0.5, 0.025);
}

void dibujoZapato(L l) {
    // The sole goes first because the upper, which ends at 0.76, has to cover the top of this
    // oval.
    l.ovalo(l.tinta(0.65), 0.52, 0.84, 0.88, 0.22);
    QPainterPath u;
    u.moveTo(l.pt(0.08, 0.76));
    u.lineTo(l.pt(0.1, 0.3));
    u.quadTo(l.pt(0.3, 0.36), l.pt(0.44, 0.32));
    u.quadTo(l.pt(0.6, 0.38), l.pt(0.88, 0.46));
    u.lineTo(l.pt(0.88, 0.76));
    u.closeSubpath();
    l.relleno(l.c);
    l.p.drawPath(u);
    // Where the heel overlaps the sole, the two tints add up to an opacity of 1 - 0.35 × 0.35,
    // about 0.88.
    l.relleno(l.tinta(0.65));
    l.p.drawRect(l.caja(0.04, 0.76, 0.2, 0.14));
    l.ovalo(LienzoFamilia::blanco(0.25), 0.64, 0.42, 0.18, 0.1);
}

void dibujoAccesorio(L l) {
    l.trazo(l.c, 0.12, false);
    // From 18 to 162 degrees, clockwise by the bottom: the lower part of an ellipse, open at the
    // top where the stone sits.
    l.arco(l.centrada(0.5, 0.64, 0.6, 0.56), M_PI / 10, 0.8 * M_PI);
    l.poligono(l.c, {f(0.5, 0.12), f(0.34, 0.3), f(0.5, 0.48), f(0.66, 0.3)});
    l.trazo(LienzoFamilia::blanco(0.35), 0.04, false);
    l.linea(0.5, 0.12, 0.5, 0.48);
    l.linea(0.34, 0.3, 0.66, 0.3);
    // The facets left a white pen with flat ends; the prongs need the colour and round ends back.
    l.trazo(l.c, 0.1);
    l.linea(0.38, 0.36, 0.38, 0.46);
    l.linea(0.62, 0.36, 0.62, 0.46);
}

// The drawing is a template argument, so each instance is a plain function with the same signature
// and can stand in the table. The tools are a temporary that lives until `D` returns; a drawing
// must not keep the reference.
template <void (*D)(L)> void adaptar(QPainter &p, qreal w, qreal h, const QColor &c) {
    D(LienzoFamilia{p, w, h, c});
}

// The pointers refer to string literals, which live as long as the program.
struct EntradaFamilia {
    const char *key;
    const char *label;
    PintorFamilia::Dibujo dibujo;
};

// The catalogue in its order: six of hairdressing, ten of bar and restaurant, seven of
// clothing and fashion.
const EntradaFamilia kIconosFamilia[] = {
    {"tijera", "Cortes", adaptar<dibujoTijera>},
    {"peinado", "Peinados", adaptar<dibujoPeinado>},
    {"champu", "Productos", adaptar<dibujoChampu>},
    {"secador", "Secado", adaptar<dibujoSecador>},
    {"navaja", "Afeitado", adaptar<dibujoNavaja>},
    {"laca", "Tratamientos", adaptar<dibujoLaca>},
    {"cafe", "Cafés", adaptar<dibujoCafe>},
    {"cerveza", "Cervezas", adaptar<dibujoCerveza>},
    {"pincho", "Pinchos", adaptar<dibujoPincho>},
    {"plato", "Platos", adaptar<dibujoPlato>},
    {"refresco", "Refrescos", adaptar<dibujoRefresco>},
    {"chupito", "Chupitos", adaptar<dibujoChupito>},
    {"combinado", "Combinados", adaptar<dibujoCombinado>},
    {"hamburguesa", "Hamburguesas", adaptar<dibujoHamburguesa>},
    {"complementos", "Complementos", adaptar<dibujoComplementos>},
    {"postre", "Postres", adaptar<dibujoPostre>},
    {"camiseta", "Camisetas", adaptar<dibujoCamiseta>},
    {"pantalon", "Pantalones", adaptar<dibujoPantalon>},
    {"falda", "Faldas", adaptar<dibujoFalda>},
    {"bolso", "Bolsos", adaptar<dibujoBolso>},
    {"cinturon", "Cinturones", adaptar<dibujoCinturon>},
    {"zapato", "Calzado", adaptar<dibujoZapato>},
    {"accesorio", "Accesorios", adaptar<dibujoAccesorio>},
};

// Takes the entries from `desde` up to but not including `hasta`, in table order. There is no
// bounds check: `hasta` must not exceed the number of entries.
std::vector<FamiliaIconMeta> tramoFamilia(int desde, int hasta) {
    std::vector<FamiliaIconMeta> r;
    for (int i = desde; i < hasta; ++i)
        r.push_back({kIconosFamilia[i].key, kIconosFamilia[i].label});
    return r;
}

}  // namespace

void PintorFamilia::paint(QPainter &p, const QSizeF &size) const {
    // The drawings leave pen, brush and antialiasing changed; save and restore hide that from the
    // caller. The box starts at the painter's origin, so placing the icon is up to the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    dibujo_(p, size.width(), size.height(), color_);
    p.restore();
}

std::vector<FamiliaIconMeta> FamiliaIconRegistry::peluqueria() { return tramoFamilia(0, 6); }
std::vector<FamiliaIconMeta> FamiliaIconRegistry::barRestaurante() { return tramoFamilia(6, 16); }
std::vector<FamiliaIconMeta> FamiliaIconRegistry::ropaModa() { return tramoFamilia(16, 23); }
std::vector<FamiliaIconMeta> FamiliaIconRegistry::todos() { return tramoFamilia(0, 23); }

std::optional<PintorFamilia> FamiliaIconRegistry::getPainter(const std::string &key,
                                                             const QColor &color) {
    // Compares the text, with upper and lower case distinct, and stops at the first match; an
    // unknown key gives nullopt.
    for (const EntradaFamilia &e : kIconosFamilia)
        if (key == e.key) return PintorFamilia(e.key, e.dibujo, color);
    return std::nullopt;
}

void pintarFamiliaIcon(QPainter &p, const std::optional<std::string> &key, const QRectF &rect,
                       const QColor &color) {
    const std::optional<PintorFamilia> pintor =
        key ? FamiliaIconRegistry::getPainter(*key, color) : std::nullopt;
    // No key and an unknown key end the same way, with the general category icon.
    if (!pintor) {
        pintarIcono(p, Icono::Categoria, rect, color);
        return;
    }
    // The drawing gets the largest centred square, so it is not stretched: in a 40 × 24 box at the
    // origin the side is 24 and the offset (8, 0).
    const qreal lado = qMin(rect.width(), rect.height());
    p.save();
    p.translate(rect.center().x() - lado / 2, rect.center().y() - lado / 2);
    pintor->paint(p, QSizeF(lado, lado));
    p.restore();
}

FamiliaIcon::FamiliaIcon(std::optional<std::string> key, const QColor &color, int size,
                         QWidget *parent)
    : QWidget(parent), key_(std::move(key)), color_(color) {
    setFixedSize(size, size);
    // Clicks pass through to the widget below, so an icon laid on a button does not take them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FamiliaIcon::paintEvent(QPaintEvent *) {
    QPainter p(this);
    pintarFamiliaIcon(p, key_, QRectF(rect()), color_);
}

}  // namespace qx

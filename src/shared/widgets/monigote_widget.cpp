/*
 * Draws a cartoon person whose positions are fractions of the canvas, so one set of numbers serves
 * different sizes. The widget keeps the two colours and a square size, and its paint event hands
 * them to the static painting function, which can also draw on another painter. The shapes are
 * painted from back to front, and later ones cover parts of earlier ones.
 */
#include "shared/widgets/monigote_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace qx {

MonigoteWidget::MonigoteWidget(qreal size, QColor color, QColor colorBorde, QWidget *parent)
    : QWidget(parent), color_(color), colorBorde_(colorBorde) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSize(size);
}

void MonigoteWidget::setSize(qreal size) {
    // Rounds to whole pixels and never goes below 1: 47.6 gives 48 and 0 gives 1.
    const int lado = qMax(1, qRound(size));
    setFixedSize(lado, lado);  // a new size repaints by itself
}

void MonigoteWidget::setColor(const QColor &color) { setColores(color, colorBorde_); }

void MonigoteWidget::setColorBorde(const QColor &colorBorde) { setColores(color_, colorBorde); }

void MonigoteWidget::setColores(const QColor &color, const QColor &colorBorde) {
    if (color == color_ && colorBorde == colorBorde_) return;
    color_ = color;
    colorBorde_ = colorBorde;
    update();
}

void MonigoteWidget::paintEvent(QPaintEvent *) {
    QPainter p(this);
    pintar(p, QSizeF(width(), height()), color_, colorBorde_);
}

void MonigoteWidget::pintar(QPainter &p, const QSizeF &tam, const QColor &color,
                            const QColor &colorBorde) {
    const qreal w = tam.width();
    const qreal h = tam.height();
    // Maps fractions to canvas points: (0.5, 0.28) on a 100 by 100 canvas is (50, 28).
    auto P = [w, h](qreal x, qreal y) { return QPointF(x * w, y * h); };

    // Paired with the restore at the end, so the caller's painter gets back its pen, brush and
    // hints.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPen contorno(colorBorde, 0.06 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);

    // An ellipse of width ew and height eh centred at c, turned by `angulo` radians.
    auto elipseGirada = [&p](QPointF c, qreal ew, qreal eh, qreal angulo, const QColor &relleno) {
        p.save();
        // Moving the origin before turning makes the ellipse spin about its own centre. Negative
        // angles turn it anticlockwise on screen: -0.35 radians is about -20 degrees.
        p.translate(c);
        p.rotate(qRadiansToDegrees(angulo));
        p.setPen(Qt::NoPen);
        p.setBrush(relleno);
        p.drawEllipse(QPointF(0, 0), ew / 2, eh / 2);
        p.restore();
    };

    // 1. Shoulders.
    QPainterPath hombros;
    hombros.moveTo(P(0.5, 0.95));
    hombros.cubicTo(P(0.05, 0.95), P(0, 0.78), P(0, 0.65));
    hombros.cubicTo(P(0, 0.52), P(0.15, 0.45), P(0.32, 0.42));
    hombros.lineTo(P(0.5, 0.40));
    hombros.lineTo(P(0.68, 0.42));
    hombros.cubicTo(P(0.85, 0.45), P(1, 0.52), P(1, 0.65));
    hombros.cubicTo(P(1, 0.78), P(0.95, 0.95), P(0.5, 0.95));
    hombros.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(hombros);
    p.setPen(contorno);
    p.setBrush(Qt::NoBrush);
    p.drawPath(hombros);

    // 2. Head.
    const QPointF centroCabeza = P(0.5, 0.28);
    // The head must come after the shoulders: on a square canvas it reaches down to 0.28 + 0.26 =
    // 0.54 and hides their top edge at 0.40. Using the width for both radii keeps it round on
    // other canvases.
    const qreal radio = 0.26 * w;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centroCabeza, radio, radio);
    p.setPen(contorno);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centroCabeza, radio, radio);

    // 3 and 4. Shine on the head and on the shoulders.
    elipseGirada(P(0.42, 0.16), 0.12 * w, 0.2 * w, -0.35,
                 QColor(255, 255, 255, qRound(0.25 * 255)));
    elipseGirada(P(0.35, 0.65), 0.32 * w, 0.22 * w, -0.18,
                 QColor(255, 255, 255, qRound(0.15 * 255)));

    // 5. Lenses: corners of 4 logical pixels at every size.
    const QColor oscuro = QColor::fromRgba(0xFF1A1A2E);
    p.setPen(Qt::NoPen);
    p.setBrush(oscuro);
    p.drawRoundedRect(QRectF(P(0.24, 0.22), P(0.46, 0.35)), 4, 4);
    p.drawRoundedRect(QRectF(P(0.52, 0.22), P(0.74, 0.35)), 4, 4);

    // 6. Frame: bridge and arms.
    p.setPen(QPen(oscuro, 0.04 * w, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(P(0.46, 0.285), P(0.52, 0.285));
    p.drawLine(P(0.24, 0.285), P(0.18, 0.275));
    p.drawLine(P(0.74, 0.285), P(0.8, 0.275));

    // 7. Glints on the lenses.
    const QColor brillo(255, 255, 255, qRound(0.18 * 255));
    elipseGirada(P(0.315, 0.245), 0.05 * w, 0.1 * w, -0.15, brillo);
    elipseGirada(P(0.595, 0.245), 0.05 * w, 0.1 * w, -0.15, brillo);

    // 8. Smile.
    QPainterPath sonrisa;
    sonrisa.moveTo(P(0.36, 0.37));
    // The curve does not reach its control point: the mouth is lowest at 0.405 of the height,
    // halfway between 0.37 and 0.44.
    sonrisa.quadTo(P(0.5, 0.44), P(0.64, 0.37));
    p.setPen(QPen(colorBorde, 0.05 * w, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sonrisa);
    p.restore();
}

}  // namespace qx

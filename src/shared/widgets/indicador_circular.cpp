/*
 * Draws a faint full ring with a brighter arc that turns over it. A looping animation runs from 0
 * to 1, each new value asks for a repaint, and the painting derives the arc from the current value
 * alone. The animation starts when the widget is shown and stops when it is hidden, so a hidden
 * indicator causes no repaints.
 */
#include "shared/widgets/indicador_circular.h"

#include "shared/widgets/qx_theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace qx {

IndicadorCircular::IndicadorCircular(int diametro, QWidget *parent)
    : QWidget(parent), color_(QColor::fromRgba(colores::acento)),
      giro_(new QVariantAnimation(this)) {
    setFixedSize(diametro, diametro);
    giro_->setStartValue(0.0);
    giro_->setEndValue(1.0);
    giro_->setDuration(1100);
    giro_->setLoopCount(-1);
    connect(giro_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void IndicadorCircular::setColor(const QColor &color) {
    color_ = color;
    update();
}

void IndicadorCircular::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    giro_->start();
}

void IndicadorCircular::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    giro_->stop();
}

void IndicadorCircular::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal grosor = qMax(2.0, width() / 9.0);
    // The pen straddles the outline, so half its width is taken off each side to keep the ring
    // within the widget.
    const QRectF r = QRectF(rect()).adjusted(grosor / 2, grosor / 2, -grosor / 2, -grosor / 2);
    const qreal t = giro_->currentValue().toReal();
    p.setPen(QPen(conOpacidad(color_, 0.18), grosor));
    p.drawEllipse(r);
    p.setPen(QPen(color_, grosor, Qt::SolidLine, Qt::RoundCap));
    // The arc turns and breathes: its length swings between a quarter and three quarters.
    const qreal largo = 90 + 180 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // Drawn in sixteenths of a degree, clockwise from the top. Two whole turns per cycle bring the
    // arc back to its start, so the loop shows no jump.
    const int inicio = qRound((90 - t * 720) * 16);
    p.drawArc(r, inicio, -qRound(largo * 16));
}

}  // namespace qx

/*
 * Paints a two-state button from its checked and enabled state, taking the colours of the off
 * state from the theme. Toggling comes from the checkable base class; the size is fixed at
 * construction.
 */
#include "shared/widgets/interruptor.h"

#include "shared/widgets/qx_theme.h"

#include <QPainter>

namespace qx {

Interruptor::Interruptor(const QColor &colorActivo, QWidget *parent)
    : QAbstractButton(parent), colorActivo_(colorActivo) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void Interruptor::paintEvent(QPaintEvent *) {
    const EsquemaColores &c = QXTheme::de(this).colores();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF pista = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal r = pista.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(c.outline, 1.5));
    p.setBrush(isChecked() ? colorActivo_ : c.surfaceContainerHighest);
    p.drawRoundedRect(pista, r, r);
    const qreal d = pista.height() - 6;
    // The thumb keeps 3 pixels from the track: at 46 × 26 its diameter is 18, and its left edge is
    // at 4 when off and 24 when on.
    const qreal x = isChecked() ? pista.right() - 3 - d : pista.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(Qt::white) : conOpacidad(c.onSurface, 0.55));
    p.drawEllipse(QRectF(x, pista.top() + 3, d, d));
}

}  // namespace qx

/*
 * Sets up a module card as a button and paints it by hand. A repaint works the sizes out afresh
 * from the card's current height, wraps the subtitle, and then draws the icon box, title and
 * subtitle as one vertically centred block. Clicks come from QAbstractButton; nothing here follows
 * the card's route, which is left to whoever connects to the button.
 */
#include "features/home/nav_card.h"

#include "core/platform/fuentes.h"
#include "shared/widgets/qx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qx {

NavCard::NavCard(ModuloCard tarjeta, QWidget *parent)
    : QAbstractButton(parent), tarjeta_(std::move(tarjeta)) {
    setCursor(Qt::PointingHandCursor);
    setText(tarjeta_.titulo);
    setAccessibleName(tarjeta_.titulo);
    // Tab alone gives focus: a click or tap does not, so the focus ring painted below follows
    // keyboard use.
    setFocusPolicy(Qt::TabFocus);
}

void NavCard::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    const EsquemaColores &c = tema.colores();
    const qreal h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Flat card with an outline.
    const qreal borde = 2.5;
    // A stroke is centred on its path, so the rectangle is pulled in by half the pen (1.25) to
    // keep the outline from being cut at the widget's edge.
    const QRectF caja = QRectF(rect()).adjusted(borde / 2, borde / 2, -borde / 2, -borde / 2);
    QColor fondo = c.surface;
    if (isDown())
        fondo = conOpacidad(tarjeta_.color, 0.10);
    else if (underMouse())
        fondo = conOpacidad(tarjeta_.color, 0.05);
    p.setPen(QPen(conOpacidad(c.outline, 0.60), borde));
    p.setBrush(c.surface);
    p.drawRoundedRect(caja, 14, 14);
    if (fondo != c.surface) {
        p.setBrush(fondo);
        p.drawRoundedRect(caja, 14, 14);
    }

    // Sizes follow the height within limits. A card 150 high gets a 49.5 icon box, a 10.5 gap and
    // a title of size 15; one 70 high falls on the lower limits 40, 8 and 13.
    const qreal a = std::clamp(0.33 * h, 40.0, 64.0);
    const qreal hueco = std::clamp(0.07 * h, 8.0, 14.0);
    QFont fTitulo = fuenteTitulo(std::clamp(0.1 * h, 13.0, 18.0), 700);
    QFont fSub = fuenteTexto(std::clamp(0.076 * h, 10.5, 13.0));
    const QFontMetricsF mt(fTitulo), ms(fSub);
    const qreal margen = 12;
    const qreal anchoTexto = width() - 2 * margen;

    // Subtitle: at most two lines, the second cut with an ellipsis.
    QStringList lineasSub;
    {
        QTextLayout lay(tarjeta_.subtitulo, fSub);
        QTextOption op(Qt::AlignHCenter);
        op.setWrapMode(QTextOption::WordWrap);
        lay.setTextOption(op);
        lay.beginLayout();
        for (;;) {
            QTextLine l = lay.createLine();
            if (!l.isValid()) break;
            l.setLineWidth(anchoTexto);
            if (lineasSub.size() == 1) {
                // The whole remaining text is elided, not just what fits this line: that is how
                // the ellipsis appears when a third line would be needed.
                lineasSub << ms.elidedText(tarjeta_.subtitulo.mid(l.textStart()), Qt::ElideRight,
                                           anchoTexto);
                break;
            }
            lineasSub << tarjeta_.subtitulo.mid(l.textStart(), l.textLength()).trimmed();
        }
        lay.endLayout();
    }

    const qreal altoTitulo = mt.height();
    const qreal altoSub = lineasSub.size() * ms.lineSpacing();
    const qreal total = a + hueco + altoTitulo + (lineasSub.isEmpty() ? 0 : 4 + altoSub);
    qreal y = (h - total) / 2;

    const QRectF icono((width() - a) / 2, y, a, a);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(tarjeta_.color, 0.13));
    p.drawRoundedRect(icono, 0.28 * a, 0.28 * a);
    const qreal lado = 0.56 * a;
    pintarIcono(p, tarjeta_.icono,
                QRectF(icono.center().x() - lado / 2, icono.center().y() - lado / 2, lado, lado),
                tarjeta_.color);
    y += a + hueco;

    p.setPen(c.onSurface);
    p.setFont(fTitulo);
    p.drawText(QRectF(margen, y, anchoTexto, altoTitulo), Qt::AlignHCenter | Qt::AlignVCenter,
               mt.elidedText(tarjeta_.titulo, Qt::ElideRight, anchoTexto));
    y += altoTitulo + 4;

    p.setFont(fSub);
    p.setPen(conOpacidad(c.onSurface, 0.60));
    for (const QString &l : lineasSub) {
        p.drawText(QRectF(margen, y, anchoTexto, ms.lineSpacing()),
                   Qt::AlignHCenter | Qt::AlignVCenter, l);
        y += ms.lineSpacing();
    }

    if (hasFocus()) {
        p.setPen(QPen(tarjeta_.color, 2));
        p.setBrush(Qt::NoBrush);
        // Radius 11 is the card's 14 less the inset of 3, which keeps the corners parallel.
        p.drawRoundedRect(caja.adjusted(3, 3, -3, -3), 11, 11);
    }
}

}  // namespace qx

/*
 * Paints a rounded box at the painter's origin from a cached pixmap, drawing it only the first
 * time a given mix of size, measures, colours and pixel ratio is asked for.
 */
#include "shared/widgets/caja_redondeada.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace qx {

void pintarCajaRedondeada(QPainter &p, QSize tam, qreal recorte, qreal radio, const QColor &relleno,
                          const QColor &borde, qreal grosor) {
    if (tam.isEmpty()) return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The measures in 1/64 pixel: whole numbers make the key without writing out decimals,
    // which cost more than the look-up itself.
    const auto fino = [](qreal v) { return qRound64(v * 64); };
    // Whatever changes the pixels has to be in the key, or one box would be served for another. A
    // radius of 10 enters as 640, a width of 1.5 as 96.
    const QString clave = QStringLiteral("qx-caja:%1x%2:%3:%4:%5:%6:%7:%8")
                              .arg(tam.width())
                              .arg(tam.height())
                              .arg(fino(recorte))
                              .arg(fino(radio))
                              .arg(relleno.rgba64().toArgb32())
                              .arg(borde.rgba64().toArgb32())
                              .arg(fino(grosor))
                              .arg(fino(dpr));
    QPixmap caja;
    if (!QPixmapCache::find(clave, &caja)) {
        // Allocated in device pixels: a 40x20 box at ratio 2 gets 80x40, while the drawing below
        // keeps to logical units.
        caja = QPixmap(tam * dpr);
        caja.setDevicePixelRatio(dpr);
        caja.fill(Qt::transparent);
        QPainter q(&caja);
        q.setRenderHint(QPainter::Antialiasing);
        q.setPen(QPen(borde, grosor));
        q.setBrush(relleno);
        q.drawRoundedRect(
            QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(recorte, recorte, -recorte, -recorte),
            radio, radio);
        // Painting must end before the pixmap is shared with the cache.
        q.end();
        QPixmapCache::insert(clave, caja);
    }
    p.drawPixmap(QPointF(0, 0), caja);
}

}  // namespace qx

/*
 * Paints rounded boxes through a shared cache of pictures. A request is reduced to a key of sizes,
 * colours and pixel ratio; a match is drawn directly, otherwise the box is rendered into a pixmap,
 * drawn and stored. The frame widget uses this for its background, so frames of equal size and
 * look share one picture.
 */
#include "shared/widgets/marco_redondeado.h"

#include <QCache>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

namespace qx {

namespace {

// A box told apart by its size and look, the measures in 1/64 pixel: compared as numbers,
// with no key text to write out on every paint.
struct ClaveCaja {
    int ancho, alto;
    qint64 recorte, radio, grosor, dpr;
    QRgba64 relleno, borde;
    bool operator==(const ClaveCaja &o) const {
        return ancho == o.ancho && alto == o.alto && recorte == o.recorte && radio == o.radio &&
               grosor == o.grosor && dpr == o.dpr && relleno == o.relleno && borde == o.borde;
    }
};

size_t qHash(const ClaveCaja &c, size_t semilla = 0) {
    return qHashMulti(semilla, c.ancho, c.alto, c.recorte, c.radio, c.grosor, c.dpr,
                      quint64(c.relleno), quint64(c.borde));
}

// Rounds to 1/64, so 0.5 becomes 32 and differences too small to matter share a key.
qint64 fino(qreal v) { return qRound64(v * 64); }

// The boxes drawn, up to 16 MB of pictures (each costs its size in kilobytes).
QCache<ClaveCaja, QPixmap> &cajas() {
    static QCache<ClaveCaja, QPixmap> cache(16 * 1024);
    return cache;
}

}  // namespace

void pintarCajaRedondeada(QPainter &p, QSize tam, qreal recorte, qreal radio, const QColor &relleno,
                          const QColor &borde, qreal grosor) {
    if (tam.isEmpty()) return;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const ClaveCaja clave{tam.width(),  tam.height(), fino(recorte),    fino(radio),
                          fino(grosor), fino(dpr),    relleno.rgba64(), borde.rgba64()};
    if (const QPixmap *hecha = cajas().object(clave)) {
        p.drawPixmap(QPointF(0, 0), *hecha);
        return;
    }
    // Sized in device pixels, then given the ratio, so that drawing still uses logical units and
    // stays sharp.
    auto *caja = new QPixmap(tam * dpr);
    caja->setDevicePixelRatio(dpr);
    caja->fill(Qt::transparent);
    QPainter q(caja);
    q.setRenderHint(QPainter::Antialiasing);
    q.setPen(QPen(borde, grosor));
    q.setBrush(relleno);
    q.drawRoundedRect(
        QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(recorte, recorte, -recorte, -recorte), radio,
        radio);
    q.end();
    p.drawPixmap(QPointF(0, 0), *caja);
    // Four bytes per pixel: 400 × 200 gives 312 KB. The minimum of 1 makes tiny boxes count too.
    const qsizetype kb = qMax<qsizetype>(1, qsizetype(caja->width()) * caja->height() * 4 / 1024);
    // The cache takes ownership and may delete the pixmap during this call, so it is drawn before
    // and not touched afterwards.
    cajas().insert(clave, caja, kb);
}

MarcoRedondeado::MarcoRedondeado(const QColor &relleno, const QColor &borde, qreal radio,
                                 QWidget *padre)
    : QFrame(padre), relleno_(relleno), borde_(borde), radio_(radio) {}

void MarcoRedondeado::paintEvent(QPaintEvent *) {
    QPainter p(this);
    pintarCajaRedondeada(p, size(), 0.5, radio_, relleno_, borde_);
}

}  // namespace qx

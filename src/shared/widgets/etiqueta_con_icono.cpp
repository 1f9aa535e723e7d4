#include "shared/widgets/etiqueta_con_icono.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace qx {

namespace {

// An icon's picture is told apart by the icon, the font and the pixel ratio: compared as
// they are, rather than through a text made of them on every look-up.
struct ClaveIcono {
    QString icono;
    QFont fuente;
    qreal dpr;
    bool operator==(const ClaveIcono &o) const {
        return dpr == o.dpr && icono == o.icono && fuente == o.fuente;
    }
};

size_t qHash(const ClaveIcono &c, size_t semilla = 0) {
    return qHashMulti(semilla, c.icono, c.fuente, c.dpr);
}

QImage dibujarIcono(const QString &icono, const QFont &fuente, const PinturaIcono &d, qreal dpr,
                    const QColor &color) {
    const int ancho = std::max(1, int(std::ceil((d.avance + 2) * dpr)));
    const int alto = std::max(1, int(std::ceil((d.ascenso + d.descenso + 2) * dpr)));
    QImage img(ancho, alto, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(color);
    p.setFont(fuente);
    p.drawText(QPointF(1, 1 + d.ascenso), icono);
    return img;
}

// Whether any pixel of a premultiplied picture is other than black.
bool tieneColor(const QImage &img) {
    for (int y = 0; y < img.height(); ++y) {
        const auto *fila = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (fila[x] & 0x00ffffffu) return true;
    }
    return false;
}

}  // namespace

const PinturaIcono &pinturaIcono(const QString &icono, const QFont &fuente, qreal dpr) {
    // Kept for the whole process: a screen uses a handful of icons in a few sizes.
    static QHash<ClaveIcono, std::shared_ptr<PinturaIcono>> cache;
    const ClaveIcono clave{icono, fuente, dpr};
    if (auto it = cache.constFind(clave); it != cache.constEnd()) return **it;
    auto d = std::make_shared<PinturaIcono>();
    QTextLayout capa(icono, fuente);
    capa.beginLayout();
    QTextLine linea = capa.createLine();
    capa.endLayout();
    if (linea.isValid()) {
        d->avance = linea.horizontalAdvance();
        d->ascenso = linea.ascent();
        d->descenso = linea.descent();
    }
    // A symbol that takes the pen's colour, drawn in black, leaves only black (with its
    // coverage); a colour picture ignores the pen and leaves some colour. The former is
    // drawn as text each time (it is not a bitmap); an all-black colour picture drawn so
    // comes out the same.
    d->imagen = dibujarIcono(icono, fuente, *d, dpr, Qt::black);
    d->aColor = tieneColor(d->imagen);
    if (!d->aColor) d->imagen = QImage();
    return **cache.insert(clave, std::move(d));
}

qreal anchoIconoYTexto(const QString &icono, const QString &texto, const QFont &fuente) {
    return pinturaIcono(icono, fuente, 1).avance + QFontMetricsF(fuente).horizontalAdvance(texto);
}

void pintarIconoYTexto(QPainter &p, const QRectF &r, const QString &icono, const QString &texto) {
    const QFont &f = p.font();
    const QFontMetricsF fm(f);
    const PinturaIcono &d = pinturaIcono(icono, f, p.device()->devicePixelRatioF());
    // One line as the whole string would make it: its height takes the tallest font used.
    const qreal ascenso = std::max(d.ascenso, fm.ascent());
    const qreal descenso = std::max(d.descenso, fm.descent());
    const qreal ancho = d.avance + fm.horizontalAdvance(texto);
    const qreal x = r.left() + (r.width() - ancho) / 2;
    const qreal base = std::round(r.top() + (r.height() - ascenso - descenso) / 2 + ascenso);
    p.save();
    p.setClipRect(r, Qt::IntersectClip);
    if (d.aColor) {
        p.drawImage(QPointF(std::floor(x) - 1, base - d.ascenso - 1), d.imagen);
        p.drawText(QPointF(x + d.avance, base), texto);
    } else {
        p.drawText(QPointF(x, base), icono + texto);
    }
    p.restore();
}

void EtiquetaConIcono::fijar(const QString &icono, const QString &texto) {
    icono_ = icono;
    texto_ = texto;
    // The whole string stays the label's text, for whoever reads it.
    setText(icono + texto);
}

bool EtiquetaConIcono::conIcono() const { return !icono_.isEmpty() && text() == icono_ + texto_; }

QSize EtiquetaConIcono::sizeHint() const {
    if (!conIcono()) return QLabel::sizeHint();
    const QFontMetricsF fm(font());
    const PinturaIcono &d = pinturaIcono(icono_, font(), 1);
    const QMargins m = contentsMargins();
    const qreal alto = std::max(d.ascenso, fm.ascent()) + std::max(d.descenso, fm.descent());
    return {int(std::ceil(anchoIconoYTexto(icono_, texto_, font()))) + m.left() + m.right() +
                2 * margin(),
            int(std::ceil(alto)) + m.top() + m.bottom() + 2 * margin()};
}

QSize EtiquetaConIcono::minimumSizeHint() const {
    if (!conIcono()) return QLabel::minimumSizeHint();
    // Cut rather than widen the column it sits in, as a wrapped label would.
    return wordWrap() ? QSize(0, sizeHint().height()) : sizeHint();
}

int EtiquetaConIcono::heightForWidth(int ancho) const {
    if (!conIcono()) return QLabel::heightForWidth(ancho);
    return sizeHint().height();
}

void EtiquetaConIcono::paintEvent(QPaintEvent *evento) {
    if (!conIcono()) return QLabel::paintEvent(evento);
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    const QRectF r = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const QFontMetricsF fm(font());
    const PinturaIcono &d = pinturaIcono(icono_, font(), devicePixelRatioF());
    const qreal alto = std::max(d.ascenso, fm.ascent()) + std::max(d.descenso, fm.descent());
    const qreal ancho = anchoIconoYTexto(icono_, texto_, font());
    // The line where the label's alignment puts it (at the top when it names no row).
    QRectF linea(r.left(), r.top(), ancho, alto);
    if (alignment() & Qt::AlignHCenter) linea.moveLeft(r.left() + (r.width() - ancho) / 2);
    if (alignment() & Qt::AlignRight) linea.moveRight(r.right());
    if (alignment() & Qt::AlignVCenter) linea.moveTop(r.top() + (r.height() - alto) / 2);
    if (alignment() & Qt::AlignBottom) linea.moveBottom(r.bottom());
    p.setClipRect(r);
    pintarIconoYTexto(p, linea, icono_, texto_);
}

}  // namespace qx

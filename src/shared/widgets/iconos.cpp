#include "shared/widgets/iconos.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qx {

void prepararRejilla(QPainter &p, const QRectF &rect, const QColor &color, qreal grosor) {
    const qreal lado = qMin(rect.width(), rect.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - lado / 2, rect.center().y() - lado / 2);
    p.scale(lado / 24.0, lado / 24.0);
    p.setPen(QPen(color, grosor, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void pintarIcono(QPainter &p, Icono icono, const QRectF &rect, const QColor &color) {
    p.save();
    prepararRejilla(p, rect, color);
    const QPen trazo = p.pen();

    switch (icono) {
    case Icono::Atras: {
        p.drawLine(QPointF(19, 12), QPointF(5, 12));
        p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
        break;
    }
    case Icono::Casa: {
        p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(12, 3.5), QPointF(21, 11)}));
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
        break;
    }
    case Icono::Chevron: {
        p.drawPolyline(QPolygonF({QPointF(9, 5.5), QPointF(15.5, 12), QPointF(9, 18.5)}));
        break;
    }
    case Icono::Retroceso: {
        QPainterPath tecla;
        tecla.moveTo(8, 5);
        tecla.lineTo(20, 5);
        tecla.quadTo(22, 5, 22, 7);
        tecla.lineTo(22, 17);
        tecla.quadTo(22, 19, 20, 19);
        tecla.lineTo(8, 19);
        tecla.lineTo(2, 12);
        tecla.closeSubpath();
        p.drawPath(tecla);
        p.drawLine(QPointF(11, 9), QPointF(17, 15));
        p.drawLine(QPointF(17, 9), QPointF(11, 15));
        break;
    }
    case Icono::Cara: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(9, 10), 1.3, 1.3);
        p.drawEllipse(QPointF(15, 10), 1.3, 1.3);
        p.setPen(trazo);
        p.setBrush(Qt::NoBrush);
        QPainterPath sonrisa;
        sonrisa.moveTo(8.2, 14.2);
        sonrisa.quadTo(12, 17.8, 15.8, 14.2);
        p.drawPath(sonrisa);
        break;
    }
    case Icono::Lapiz: {
        QPainterPath lapiz;
        lapiz.moveTo(4, 20);
        lapiz.lineTo(4.8, 15.6);
        lapiz.lineTo(15.6, 4.8);
        lapiz.lineTo(19.2, 8.4);
        lapiz.lineTo(8.4, 19.2);
        lapiz.closeSubpath();
        p.drawPath(lapiz);
        p.drawLine(QPointF(13.2, 7.2), QPointF(16.8, 10.8));
        break;
    }
    case Icono::Papelera: {
        p.drawLine(QPointF(4, 7), QPointF(20, 7));
        p.drawPolyline(QPolygonF({QPointF(9, 7), QPointF(9, 4), QPointF(15, 4), QPointF(15, 7)}));
        QPainterPath cubo;
        cubo.moveTo(6, 7);
        cubo.lineTo(7, 20);
        cubo.lineTo(17, 20);
        cubo.lineTo(18, 7);
        p.drawPath(cubo);
        p.drawLine(QPointF(10, 11), QPointF(10, 16));
        p.drawLine(QPointF(14, 11), QPointF(14, 16));
        break;
    }
    case Icono::Pin: {
        p.drawRoundedRect(QRectF(2, 6.5, 20, 11), 3, 3);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        for (qreal x : {7.0, 12.0, 17.0}) p.drawEllipse(QPointF(x, 12), 1.6, 1.6);
        break;
    }
    case Icono::Documento: {
        QPainterPath hoja;
        hoja.moveTo(6, 3);
        hoja.lineTo(14, 3);
        hoja.lineTo(19, 8);
        hoja.lineTo(19, 21);
        hoja.lineTo(6, 21);
        hoja.closeSubpath();
        p.drawPath(hoja);
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
        p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
        p.drawLine(QPointF(9, 16.5), QPointF(16, 16.5));
        break;
    }
    case Icono::Personas: {
        p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
        QPainterPath cuerpo;
        cuerpo.moveTo(2.5, 20);
        cuerpo.cubicTo(2.5, 15, 5.5, 13.5, 9, 13.5);
        cuerpo.cubicTo(12.5, 13.5, 15.5, 15, 15.5, 20);
        p.drawPath(cuerpo);
        QPainterPath otra;
        otra.moveTo(15.5, 4.8);
        otra.cubicTo(18.5, 5.2, 18.5, 10.8, 15.5, 11.2);
        p.drawPath(otra);
        QPainterPath otroCuerpo;
        otroCuerpo.moveTo(17.5, 13.8);
        otroCuerpo.cubicTo(20, 14.5, 21.5, 16.5, 21.5, 20);
        p.drawPath(otroCuerpo);
        break;
    }
    case Icono::Caja: {
        QPainterPath caja;
        caja.moveTo(12, 2.8);
        caja.lineTo(20.5, 7.2);
        caja.lineTo(20.5, 16.8);
        caja.lineTo(12, 21.2);
        caja.lineTo(3.5, 16.8);
        caja.lineTo(3.5, 7.2);
        caja.closeSubpath();
        p.drawPath(caja);
        p.drawPolyline(QPolygonF({QPointF(3.5, 7.2), QPointF(12, 11.6), QPointF(20.5, 7.2)}));
        p.drawLine(QPointF(12, 11.6), QPointF(12, 21.2));
        break;
    }
    case Icono::Etiqueta: {
        QPainterPath etiqueta;
        etiqueta.moveTo(3, 4.5);
        etiqueta.quadTo(3, 3, 4.5, 3);
        etiqueta.lineTo(11.5, 3);
        etiqueta.lineTo(21, 12.5);
        etiqueta.lineTo(12.5, 21);
        etiqueta.lineTo(3, 11.5);
        etiqueta.closeSubpath();
        p.drawPath(etiqueta);
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(7.5, 7.5), 1.6, 1.6);
        break;
    }
    case Icono::Camion: {
        p.drawRect(QRectF(2, 6, 12, 10));
        QPainterPath cabina;
        cabina.moveTo(14, 9);
        cabina.lineTo(18.5, 9);
        cabina.lineTo(22, 12.5);
        cabina.lineTo(22, 16);
        cabina.lineTo(14, 16);
        p.drawPath(cabina);
        p.drawEllipse(QPointF(6.5, 18), 2, 2);
        p.drawEllipse(QPointF(17.5, 18), 2, 2);
        break;
    }
    case Icono::Grafica: {
        p.drawLine(QPointF(3, 21), QPointF(21, 21));
        p.drawRoundedRect(QRectF(5, 12, 3.5, 6), 0.8, 0.8);
        p.drawRoundedRect(QRectF(10.25, 6, 3.5, 12), 0.8, 0.8);
        p.drawRoundedRect(QRectF(15.5, 9, 3.5, 9), 0.8, 0.8);
        break;
    }
    }
    p.restore();
}

namespace {

// Draws the icon afresh at whatever size it is asked for, so it stays sharp when a
// component shows it larger than its nominal size.
class MotorIcono : public QIconEngine {
public:
    MotorIcono(DibujoIcono dibujo, QColor color, int px)
        : dibujo_(std::move(dibujo)), color_(std::move(color)), px_(px) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode modo, QIcon::State) override {
        QColor c = color_;
        if (modo == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.38);
        dibujo_(*painter, rect, c);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode modo, QIcon::State estado) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), modo, estado);
        return pm;
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode modo, QIcon::State estado,
                         qreal escala) override {
        QPixmap pm = pixmap(size * escala, modo, estado);
        pm.setDevicePixelRatio(escala);
        return pm;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(px_, px_)}; }
    QIconEngine *clone() const override { return new MotorIcono(dibujo_, color_, px_); }
    QString key() const override { return QStringLiteral("qx-icono"); }

private:
    DibujoIcono dibujo_;
    QColor color_;
    int px_;
};

}  // namespace

QIcon iconoDibujado(DibujoIcono dibujo, const QColor &color, int px) {
    return QIcon(new MotorIcono(std::move(dibujo), color, px));
}

VistaIcono::VistaIcono(DibujoIcono dibujo, const QColor &color, int px, QWidget *parent)
    : QWidget(parent), dibujo_(std::move(dibujo)), color_(color) {
    setFixedSize(px, px);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VistaIcono::setColor(const QColor &color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void VistaIcono::paintEvent(QPaintEvent *) {
    QPainter p(this);
    dibujo_(p, QRectF(rect()), color_);
}

QIcon icono(Icono icono, const QColor &color, int px) {
    return iconoDibujado(
        [icono](QPainter &p, const QRectF &r, const QColor &c) { pintarIcono(p, icono, r, c); },
        color, px);
}

}  // namespace qx

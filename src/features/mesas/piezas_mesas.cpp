#include "features/mesas/piezas_mesas.h"

#include "core/platform/fuentes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace qx::mesas {

QColor tinta(const QColor &color) {
    return QXTheme::actual().oscuro() ? color.lighter(165) : color;
}

void pintarDibujo(QPainter &p, Dibujo d, const QRectF &rect, const QColor &color) {
    if (d == Dibujo::Recibo) {
        pintarIcono(p, Icono::Recibo, rect, color);
        return;
    }
    p.save();
    prepararRejilla(p, rect, color);
    switch (d) {
    case Dibujo::Mesa:
        p.drawLine(QPointF(3, 9), QPointF(21, 9));
        p.drawLine(QPointF(6, 9), QPointF(5, 20));
        p.drawLine(QPointF(18, 9), QPointF(19, 20));
        p.drawLine(QPointF(6.5, 14), QPointF(17.5, 14));
        break;
    case Dibujo::Reloj:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 12), QPointF(12, 7));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case Dibujo::Recibo:
        break;  // the shared one, above
    case Dibujo::Mas:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Dibujo::Euro:
        p.drawArc(QRectF(6, 4, 14, 16), 50 * 16, 260 * 16);
        p.drawLine(QPointF(4, 10.5), QPointF(14, 10.5));
        p.drawLine(QPointF(4, 14), QPointF(13, 14));
        break;
    case Dibujo::Persona:
        p.drawEllipse(QPointF(12, 8), 4, 4);
        p.drawArc(QRectF(4.5, 14, 15, 12), 0, 180 * 16);
        break;
    case Dibujo::Llevar:
        p.drawRoundedRect(QRectF(5, 8, 14, 13), 2, 2);
        p.drawArc(QRectF(8.5, 3, 7, 9), 0, 180 * 16);
        break;
    case Dibujo::Cubiertos:
        p.drawLine(QPointF(8, 3), QPointF(8, 21));
        p.drawLine(QPointF(5, 3), QPointF(5, 8));
        p.drawLine(QPointF(11, 3), QPointF(11, 8));
        p.drawArc(QRectF(5, 4, 6, 7), 180 * 16, 180 * 16);
        p.drawLine(QPointF(17, 13), QPointF(17, 21));
        p.drawArc(QRectF(14, 3, 6, 20), 90 * 16, 90 * 16);
        p.drawLine(QPointF(14, 13), QPointF(17, 13));
        p.drawLine(QPointF(17, 3), QPointF(17, 13));
        break;
    case Dibujo::Check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    case Dibujo::Arriba:
        p.drawPolyline(QPolygonF({QPointF(6, 15), QPointF(12, 9), QPointF(18, 15)}));
        break;
    case Dibujo::Abajo:
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(12, 15), QPointF(18, 9)}));
        break;
    case Dibujo::Papelera:
        p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
        p.drawPolyline(
            QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
        p.drawPolyline(
            QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
        break;
    case Dibujo::Moto:
        p.drawRoundedRect(QRectF(9, 6, 12, 12), 2, 2);
        p.drawLine(QPointF(9, 11), QPointF(21, 11));
        p.drawLine(QPointF(2, 9), QPointF(6, 9));
        p.drawLine(QPointF(3, 13), QPointF(6, 13));
        p.drawLine(QPointF(4, 17), QPointF(6, 17));
        break;
    }
    p.restore();
}

VistaIcono *vistaDibujo(Dibujo d, const QColor &color, int px) {
    return new VistaIcono(
        [d](QPainter &p, const QRectF &r, const QColor &c) { pintarDibujo(p, d, r, c); }, color,
        px);
}

QIcon iconoDe(Dibujo d, const QColor &color, int px) {
    return iconoDibujado(
        [d](QPainter &p, const QRectF &r, const QColor &c) { pintarDibujo(p, d, r, c); }, color,
        px);
}

QLabel *etiqueta(const QString &texto, const QFont &fuente, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(texto, parent);
    l->setFont(fuente);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                         .arg(color.name(QColor::HexArgb)));
    return l;
}

QLabel *etiquetaTexto(const QString &texto, const QFont &fuente, qreal opacidad, QWidget *parent) {
    const QColor c = conOpacidad(QXTheme::actual().colores().onSurface, opacidad);
    return etiqueta(texto, fuente, c, parent);
}

QString estiloCaja(const QString &selector, const QColor &color, qreal tinte, qreal borde,
                   qreal opacidadBorde, int radio) {
    QString s = QStringLiteral("%1 { background-color: %2; border-radius: %3px; ")
                    .arg(selector, conOpacidad(color, tinte).name(QColor::HexArgb))
                    .arg(radio);
    if (borde > 0)
        s += QStringLiteral("border: %1px solid %2; ")
                 .arg(borde)
                 .arg(conOpacidad(color, opacidadBorde).name(QColor::HexArgb));
    else
        s += QStringLiteral("border: none; ");
    return s + QStringLiteral("}");
}

QPushButton *botonRelleno(const QString &texto, const QString &nombre, const QColor &color,
                          QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    const QColor gris = conOpacidad(QXTheme::actual().colores().onSurface, 0.12);
    const QColor grisTexto = conOpacidad(QXTheme::actual().colores().onSurface, 0.38);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none; "
                       "border-radius: 10px; padding: 0 16px; font-weight: 600; }"
                       "QPushButton:hover { background-color: %2; }"
                       "QPushButton:disabled { background-color: %3; color: %4; }")
            .arg(color.name(), color.darker(110).name(), gris.name(QColor::HexArgb),
                 grisTexto.name(QColor::HexArgb)));
    return b;
}

QPushButton *botonPlano(const QString &texto, const QString &nombre, const QString &variante,
                        QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setProperty("qxVariante", variante);
    return b;
}

QPushButton *botonContorno(const QString &texto, const QString &nombre, const QColor &color,
                           QWidget *parent) {
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nombre);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(40);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: transparent; color: %1; border: 1px "
                       "solid %2; border-radius: 10px; padding: 0 14px; font-weight: 600; }"
                       "QPushButton:hover { background-color: %3; }")
            .arg(color.name(), conOpacidad(color, 0.6).name(QColor::HexArgb),
                 conOpacidad(color, 0.08).name(QColor::HexArgb)));
    return b;
}

QHBoxLayout *filaTitulo(Dibujo d, const QColor &color, const QString &titulo, QWidget *dueno) {
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    fila->addWidget(vistaDibujo(d, tinta(color), 24));
    auto *t = etiquetaTexto(titulo, QXTheme::de(dueno).fuente(EstiloTexto::TitleLarge));
    t->setObjectName(QStringLiteral("titulo"));
    fila->addWidget(t);
    fila->addStretch(1);
    return fila;
}

}  // namespace qx::mesas

#include "features/control_horario/piezas_control_horario.h"

#include "shared/widgets/barra_superior.h"
#include "shared/widgets/qx_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::horario {

namespace {

void reloj(QPainter &p) {
    p.drawEllipse(QPointF(12, 12), 9, 9);
    p.drawLine(QPointF(12, 12), QPointF(12, 7));
    p.drawLine(QPointF(12, 12), QPointF(16, 14));
}

void descarga(QPainter &p) {
    p.drawLine(QPointF(12, 4), QPointF(12, 15));
    QPainterPath punta;
    punta.moveTo(7, 10);
    punta.lineTo(12, 15);
    punta.lineTo(17, 10);
    p.drawPath(punta);
    p.drawLine(QPointF(5, 20), QPointF(19, 20));
}

void candado(QPainter &p, const QColor &color) {
    const QPen pen = p.pen();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
    QPainterPath arco;
    arco.moveTo(8, 11);
    arco.lineTo(8, 8);
    arco.arcTo(QRectF(8, 4, 8, 8), 180, -180);
    arco.lineTo(16, 11);
    p.drawPath(arco);
}

void huella(QPainter &p) {
    for (int i = 0; i < 4; ++i) {
        const qreal r = 3 + i * 2.4;
        p.drawArc(QRectF(12 - r, 13 - r, 2 * r, 2 * r), 30 * 16, 120 * 16 + i * 160);
    }
    p.drawLine(QPointF(12, 13), QPointF(12, 20));
}

void personas(QPainter &p) {
    p.drawEllipse(QPointF(9, 8), 3, 3);
    p.drawArc(QRectF(3, 13, 12, 10), 0, 180 * 16);
    p.drawEllipse(QPointF(16.5, 9), 2.5, 2.5);
    p.drawArc(QRectF(13, 14, 8, 8), 0, 180 * 16);
}

void grafica(QPainter &p) {
    p.drawLine(QPointF(6, 19), QPointF(6, 12));
    p.drawLine(QPointF(12, 19), QPointF(12, 6));
    p.drawLine(QPointF(18, 19), QPointF(18, 10));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

QString sinPuntos(QString t) { return t.remove(QLatin1Char('.')); }

}  // namespace

DibujoIcono dibujo(Dibujo d) {
    return [d](QPainter &p, const QRectF &r, const QColor &color) {
        p.save();
        prepararRejilla(p, r, color);
        switch (d) {
        case Dibujo::Reloj:
            reloj(p);
            break;
        case Dibujo::Descarga:
            descarga(p);
            break;
        case Dibujo::Candado:
            candado(p, color);
            break;
        case Dibujo::Huella:
            huella(p);
            break;
        case Dibujo::Personas:
            personas(p);
            break;
        case Dibujo::Grafica:
            grafica(p);
            break;
        }
        p.restore();
    };
}

QHBoxLayout *barraSuperior(QVBoxLayout *caja, const QString &titulo, std::function<void()> volver,
                           QWidget *derecha) {
    auto *barra = new BarraSuperior;
    barra->volver(std::move(volver), QStringLiteral("botonVolver"));
    barra->titulo(titulo, QStringLiteral("tituloPagina"));
    if (derecha) barra->fila()->addWidget(derecha);
    barra->colocar(caja);
    return barra->fila();
}

QPushButton *botonVerde(const QString &texto, Dibujo icono, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setIcon(iconoDibujado(dibujo(icono), Qt::white, 18));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: #1A916E; color: white; border: none; border-radius: 10px;"
        " padding: 7px 14px; font-weight: 700; }"
        "QPushButton:disabled { background: rgba(26,145,110,0.45); }"));
    return b;
}

QString textoDiaSemana(const QDate &dia) {
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return sinPuntos(es.dayName(dia.dayOfWeek(), QLocale::ShortFormat)) + QLatin1Char(' ') +
           textoDiaMes(dia);
}

QString textoDiaAnio(const QDate &dia) {
    return textoDiaMes(dia) + QLatin1Char(' ') + QString::number(dia.year());
}

QString textoDiaMes(const QDate &dia) {
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return QString::number(dia.day()) + QLatin1Char(' ') +
           sinPuntos(es.monthName(dia.month(), QLocale::ShortFormat));
}

}  // namespace qx::horario

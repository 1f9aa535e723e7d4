/*
 * Paints a clickable card for a payment method, with icon, two lines of text and a drawn switch
 * that is not a real child widget. activo_ decides the colours, the knob's side and the word below
 * it. A click goes through setActivo, as does a change from code, so both repaint and emit
 * cambiado.
 */
#include "features/opciones/tarjeta_metodo.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/opciones/piezas_opciones.h"
#include "features/opciones/series_content.h"
#include "shared/repositories/config_repository.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace qx {

TarjetaMetodo::TarjetaMetodo(QString nombre, QString descripcion, Icono dibujo, bool activo,
                             QWidget *parent)
    : QWidget(parent), nombre_(std::move(nombre)), descripcion_(std::move(descripcion)),
      dibujo_(dibujo), activo_(activo) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(76);
    setAccessibleName(nombre_);
}

void TarjetaMetodo::setActivo(bool si) {
    // Setting the current value again emits nothing, which stops a listener that writes the state
    // back from looping. activo_ is stored before the signal, so slots already see the new value.
    if (si == activo_) return;
    activo_ = si;
    update();
    Q_EMIT cambiado(si);
}

void TarjetaMetodo::mouseReleaseEvent(QMouseEvent *event) {
    // Dragging off the card before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        setActivo(!activo_);
}

void TarjetaMetodo::paintEvent(QPaintEvent *) {
    const QXTheme &tema = QXTheme::de(this);
    const QColor color = activo_ ? kVerdeSeriesCobro : tema.colores().error;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the 1.5-wide outline, half of which falls outside the
    // rectangle.
    const QRectF marco = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(conOpacidad(color, 0.55), 1.5));
    p.setBrush(tema.colores().surface);
    p.drawRoundedRect(marco, 14, 14);
    p.setBrush(conOpacidad(color, 0.07));
    p.drawRoundedRect(marco, 14, 14);

    const QRectF caja(16, height() / 2.0 - 20, 40, 40);
    p.setPen(Qt::NoPen);
    p.setBrush(conOpacidad(color, 0.14));
    p.drawRoundedRect(caja, 10, 10);
    pintarIcono(p, dibujo_, caja.adjusted(9, 9, -9, -9), color, 1.8);

    const qreal xTexto = caja.right() + 14;
    // The text stops at width - 90, just short of the box for the switch's word, which starts at
    // width - 84.
    const qreal anchoTexto = width() - xTexto - 90;
    p.setPen(color);
    p.setFont(fuenteTitulo(15, 700));
    p.drawText(QRectF(xTexto, height() / 2.0 - 21, anchoTexto, 22),
               Qt::AlignLeft | Qt::AlignVCenter, nombre_);
    p.setPen(tema.colores().onSurfaceVariant);
    p.setFont(fuenteTexto(13));
    p.drawText(QRectF(xTexto, height() / 2.0 + 1, anchoTexto, 20), Qt::AlignLeft | Qt::AlignVCenter,
               descripcion_);

    // The switch: a pill with its knob right (on) or left (off), the word under it.
    const QRectF pista(width() - 70, height() / 2.0 - 20, 44, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(activo_ ? color : conOpacidad(color, 0.35));
    p.drawRoundedRect(pista, 12, 12);
    p.setBrush(Qt::white);
    // The knob's centre sits 12 from either end of the 44-wide pill, so it moves 20; its radius of
    // 9 leaves a rim of 3.
    const qreal xPomo = activo_ ? pista.right() - 12 : pista.left() + 12;
    p.drawEllipse(QPointF(xPomo, pista.center().y()), 9, 9);
    p.setPen(color);
    p.setFont(fuenteTexto(11, 700));
    p.drawText(QRectF(pista.left() - 14, pista.bottom() + 2, pista.width() + 28, 16),
               Qt::AlignCenter, activo_ ? QStringLiteral("Activo") : QStringLiteral("Inactivo"));
}

}  // namespace qx

/*
 * Lays out one ticket in up to three rows: number, state and total; date, payment method and line
 * count; then the remarks, if there are some. The constructor does all the work and nothing is
 * refreshed later, so a changed ticket needs a new card. Taps leave through a signal, and the
 * listener decides what opens.
 */
#include "features/informes/ticket_card.h"

#include "core/platform/clock.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/dialog_detalle_ticket.h"
#include "features/informes/dialog_pdf.h"
#include "features/informes/entorno_informes.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/lista_tarjetas.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCoro/QCoroTimer>

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

// The card keeps its own copy of the ticket, so the caller's may go away while the card lives.
TicketCard::TicketCard(const Ticket &t, QWidget *parent) : QFrame(parent), ticket_(t) {
    setObjectName(QStringLiteral("TarjetaTicket"));
    setCursor(Qt::PointingHandCursor);
    setFrameShape(QFrame::StyledPanel);
    // The selector names this frame by its object name; a bare rule would also put the border
    // round the labels inside.
    setStyleSheet(
        QStringLiteral("#TarjetaTicket{border:1px solid palette(mid);border-radius:12px;}"));
    auto *v = new QVBoxLayout(this);
    auto *f1 = new QHBoxLayout;
    auto *numero = new QLabel(QString::fromStdString(t.numero), this);
    numero->setStyleSheet(QStringLiteral("font-weight:700;font-size:14px;"));
    f1->addWidget(numero);
    QLabel *estado = crearInsignia(textoEstadoTicket(t), colorEstadoTicket(t), this, 12);
    estado->setObjectName(QStringLiteral("estado"));
    f1->addWidget(estado);
    f1->addStretch(1);
    auto *total = new QLabel(formatearEuros(t.total), this);
    total->setObjectName(QStringLiteral("total"));
    // Only totals below zero take the error colour: -12.50 is coloured, 0 is not.
    total->setStyleSheet(
        t.total < 0 ? QStringLiteral("font-weight:700;color:%1;").arg(QColor(colores::error).name())
                    : QStringLiteral("font-weight:700;"));
    f1->addWidget(total);
    auto *chev = new QLabel(this);
    // The arrow is drawn once with the text colour of this moment; a later change of palette does
    // not repaint it.
    chev->setPixmap(icono(Icono::Chevron, palette().text().color()).pixmap(16, 16));
    f1->addWidget(chev);
    v->addLayout(f1);
    auto *f2 = new QHBoxLayout;
    auto *fecha = new QLabel(
        QStringLiteral("🕒 ") + formatearCamposFecha(t.fechaHora, FormaFecha::DiaHora), this);
    f2->addWidget(fecha);
    auto *metodo =
        new QLabel(MedioPago::etiquetaDe(t.metodoPago, MedioPago::Otra::mayusculaInicial), this);
    metodo->setObjectName(QStringLiteral("metodo"));
    metodo->setStyleSheet(QStringLiteral("color:%1;").arg(colorMetodo(t.metodoPago).name()));
    f2->addSpacing(12);
    f2->addWidget(metodo);
    f2->addSpacing(12);
    // Counts the entries of the ticket, not the units sold in them.
    f2->addWidget(new QLabel(
        contado(qsizetype(t.lineas.size()), QStringLiteral("línea"), QStringLiteral("líneas")),
        this));
    f2->addStretch(1);
    v->addLayout(f2);
    // Both tests are needed: the remarks may be absent, or present but empty, and neither should
    // add a blank row.
    if (t.observaciones && !t.observaciones->empty()) {
        auto *obs = new QLabel(QString::fromStdString(*t.observaciones), this);
        obs->setWordWrap(true);
        v->addWidget(obs);
    }
}

void TicketCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // The release must fall within the card, so dragging away before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pulsada();
}

}  // namespace qx

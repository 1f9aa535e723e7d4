#pragma once
// The receipt's on-screen previews of the payment dialog: before charging (the
// provisional ticket, with a print button) and after a charge (the ticket's number,
// "Guardar PDF", "Imprimir" and, when the receipt did not print, the reason). Both are
// 420 × 640 and close on a click outside them.

#include "shared/models/tenant_config.h"
#include "shared/models/ticket.h"
#include "shared/printing/ticket_printer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class QWidget;

namespace qx {

// Before charging: "Vista previa del ticket" and the print button "Imprimir en impresora
// de tickets" (absent without `impresora`). Completes when it closes.
QCoro::Task<void> mostrarVistaPrevia(QWidget *padre, Ticket provisional, QByteArray pdf,
                                     std::shared_ptr<TicketPrinter> impresora, TenantConfig config);

// After a charge. `aviso`: why the receipt did not print (shown above the PDF), or empty.
// Completes when it closes.
QCoro::Task<void> mostrarReciboCobrado(QWidget *padre, Ticket ticket, QByteArray pdf, QString aviso,
                                       std::shared_ptr<TicketPrinter> impresora,
                                       std::shared_ptr<Compartir> compartir, TenantConfig config);

}  // namespace qx

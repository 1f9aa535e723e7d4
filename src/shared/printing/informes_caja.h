#pragma once
// The two A4 reports of the sales history, on the report frame of informe_a4.h:
// "Informe de Tickets" (the tickets of a period grouped by payment method, with a
// subtotal per method) and "Informe de Cierres de Caja" (one entry per till closing
// with its per-method amounts). Each returns the PDF's bytes; the caller saves them.
// Both throw std::runtime_error (Spanish text) when the fonts cannot be obtained. The
// generation time is the clock's (core/platform/clock.h), taken once; every date and
// time is printed in local time.

#include "shared/models/cierre_caja.h"
#include "shared/models/renglones_informe_tickets.h"
#include "shared/models/ticket.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

namespace qx {

QByteArray generarTicketsPdf(const QString &empresa, const std::vector<Ticket> &tickets,
                             const QString &periodo);

// The tickets report of `renglones` (in the list's order) written onto `destino` page by
// page, each page laid out, painted and let go before the next: a year of tickets takes
// no more memory than a few pages. `seguir`, asked on the way, stops it when it answers
// false; then the answer is false and what was written is to be thrown away.
bool escribirTicketsPdf(QIODevice &destino, const QString &empresa,
                        std::shared_ptr<const RenglonesInformeTickets> renglones,
                        const QString &periodo, const std::function<bool()> &seguir = {});
QByteArray generarCierresPdf(const std::vector<CierreCaja> &cierres, const QString &empresa,
                             const QString &periodo);

// The steps of the reports, for the tests.
namespace informes {

// A method's label (MedioPago), "otros" -> "Otros", "" -> "Sin método", anything else
// unchanged.
QString labelMetodo(const std::string &metodo);

// The tickets grouped by payment method (blanks around it removed, empty as "otros"): the
// methods that occur in the reports' order, then the other methods in the order of their
// first ticket; inside a group, the input's order (indices).
std::vector<std::pair<std::string, std::vector<size_t>>>
gruposPorMetodo(const std::vector<Ticket> &tickets);

// "Rectificado", "Anulado", "Rectificativo" (a negative total) or "Cobrado".
QString estadoTicket(const Ticket &ticket);
QString estadoTicket(EstadoTicket estado, double total);

// "08:00 - 10:05 (2h 5min)" of a closing with both times (local), "-" otherwise.
QString textoTurno(const CierreCaja &cierre);

}  // namespace informes

}  // namespace qx

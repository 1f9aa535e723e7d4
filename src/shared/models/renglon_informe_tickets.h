#pragma once
// What the tickets report prints of a ticket, kept in place of the whole ticket while a
// long period is gathered for it: its number, time, payment method, state, total and how
// many lines it has, read from the narrow rows of `renglones_tickets` without making the
// ticket or its lines.

#include "core/util/json.h"
#include "shared/models/estados.h"
#include "shared/models/ticket.h"

#include <QDateTime>

#include <string>

namespace qx {

struct RenglonInformeTickets {
    std::string numero;
    QDateTime fechaHora;
    std::string metodoPago;
    EstadoTicket estado = EstadoTicket::cobrado;
    int lineas = 0;
    double total = 0;

    static RenglonInformeTickets de(const Ticket &ticket);
    // From a row of `renglones_tickets` (a ticket's columns, with `num_lineas` for its
    // lines); a missing or null column reads as Ticket::fromRow reads it. Throws ErrorTipo
    // on a value of the wrong type, as Ticket::fromRow does.
    static RenglonInformeTickets deFila(const Json &fila);
};

}  // namespace qx

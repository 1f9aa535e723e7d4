#pragma once
// What the tickets report prints of a ticket (its number, time, payment method, state,
// total and how many lines it has), kept in place of the whole ticket while a long period
// is gathered for it.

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
};

}  // namespace qx

#pragma once
// What the tickets report prints of a ticket, kept in place of the whole ticket while a
// long period is gathered for it: its number, time, payment method, state, total and how
// many lines it has, read from the narrow rows of `renglones_tickets` without making the
// ticket or its lines.

#include "core/util/json.h"
#include "shared/models/estados.h"
#include "shared/models/ticket.h"

#include <QDateTime>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
    static RenglonInformeTickets fromRow(const Json &fila);
};

// The rows of a tickets report as they are read, kept column by column (some 45 bytes a
// row, the number's text included, where a RenglonInformeTickets with its date takes well
// over a hundred): a year of a busy shop's tickets fits in a few tens of megabytes. Rows
// are grouped by payment method as they arrive, and the sums the report shows are added
// up in the order the rows came, as adding them over a list would.
class RenglonesInformeTickets {
public:
    struct Grupo {
        std::string clave;                 // the method without blanks around it; "otros" if none
        std::vector<std::uint32_t> filas;  // the group's rows, in order of arrival
        double suma = 0;
    };

    // Room for `n` rows, when their number is known beforehand.
    void reservar(size_t n);
    void agregar(const RenglonInformeTickets &renglon);

    size_t size() const { return totales_.size(); }
    bool empty() const { return totales_.empty(); }
    // The row added in position `i`, as it was added.
    RenglonInformeTickets renglon(size_t i) const;

    // The groups in the reports' order of the methods (MedioPago::puestoEnInforme), those
    // that occur, then the other methods in the order of their first row.
    std::vector<const Grupo *> grupos() const;
    double total() const { return total_; }
    // The sum of the rows whose method is written exactly `metodo` (blanks included).
    double sumaDeMetodo(const std::string &metodo) const;
    // The memory the rows take.
    size_t bytes() const;

private:
    std::string numeros_;
    std::vector<std::uint32_t> finNumero_;
    std::vector<qint64> instantes_;  // milliseconds since the epoch; kSinFecha when none
    std::vector<double> totales_;
    std::vector<std::int32_t> lineas_;
    std::vector<std::uint32_t> metodo_;  // into metodos_
    std::vector<std::uint8_t> estado_;
    // Each method as written, its sum, and its group.
    std::vector<std::string> metodos_;
    std::vector<double> sumaMetodo_;
    std::vector<size_t> grupoMetodo_;
    std::unordered_map<std::string, std::uint32_t> indiceMetodo_;
    std::vector<Grupo> grupos_;  // in order of their first row
    double total_ = 0;
};

}  // namespace qx

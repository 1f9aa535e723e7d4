#pragma once
// The company's till as its cajas row says (one row per company).

#include "core/util/json.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

struct CajaState {
    bool abierta = false;
    std::optional<std::string> cajaSessionId;
    std::optional<QDateTime> abiertaEn;  // UTC
    double efectivoInicial = 0.0;
    double totalVentas = 0.0;
    int numTickets = 0;
    // Refunds handed back in the shift: their sum (negative) and how many. They are
    // taken from their method's amount, never from the sales.
    double totalDevoluciones = 0.0;
    int numDevoluciones = 0;
    std::optional<std::string> operadorUid;
    std::optional<std::string> operadorNombre;
    // Per method, in the order the row's object lists them.
    std::vector<std::pair<std::string, double>> totalesPorMetodo;
    std::vector<std::pair<std::string, int>> ticketsPorMetodo;

    bool operator==(const CajaState &) const = default;

    // The closed till: the value before any row is read and for a company without one.
    static CajaState cerrada() { return {}; }
    // From a cajas row; a missing or null column, or one of the wrong kind, reads as
    // its closed-till value.
    static CajaState fromRow(const Json &fila);
};

}  // namespace qx

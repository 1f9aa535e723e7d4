#pragma once
// One closed till shift (a "Z"), one closed workshop period or one imported closing:
// a row of cierres. The rows are written once by their writers (each builds its own
// row) and read back with CierreCaja::fromRow by the closings history.
//
// Times are local date-times here; the row keeps them as UTC ISO-8601 texts. Both
// per-method maps keep the order in which the stored object lists its keys.

#include "core/util/json.h"
#include "shared/models/desglose_iva.h"

#include <QDateTime>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

// The refunds handed back in one payment method during a shift.
struct DevolucionesMetodo {
    std::string metodo;
    int num = 0;
    double total = 0.0;  // their (negative) sum

    bool operator==(const DevolucionesMetodo &) const = default;
};

struct CierreCaja {
    std::optional<QDateTime> abiertaEn;  // local
    std::optional<QDateTime> cerradaEn;  // local
    double efectivoInicial = 0.0;
    double totalVentas = 0.0;
    int numTickets = 0;
    double totalDevoluciones = 0.0;  // refunds handed back: their (negative) sum
    int numDevoluciones = 0;
    std::optional<std::string> operadorNombre;  // who opened the till
    std::optional<std::string> cierreNombre;    // who closed it
    std::string tipoCierre = "turno";
    std::vector<std::pair<std::string, double>> totalesPorMetodo;  // method -> amount
    std::vector<std::pair<std::string, int>> ticketsPorMetodo;     // method -> tickets
    std::optional<std::string> cajaId;                             // the shift closed (caja_id)
    // The VAT of the shift's tickets per rate, refunds netted (DesgloseIva::anadir of each
    // ticket's own breakdown); not a column: loaded for the printout, none when unknown.
    std::optional<DesgloseIva> desgloseIva;
    // The shift's refunds per method (out of totalesPorMetodo already); not a column:
    // loaded for the printout with the VAT, none when unknown.
    std::optional<std::vector<DevolucionesMetodo>> devolucionesPorMetodo;

    // A cierres row as the backend returns it. A value of the wrong type (an id that is
    // not text, a num_tickets that is not an integer, a number column holding text, a
    // tipo_cierre that is not text, a per-method column that is not an object or holds a
    // value that is not a number) is ErrorTipo naming the column. A date that does not
    // parse is no error: that time is missing.
    static CierreCaja fromRow(const Json &fila);

    bool operator==(const CierreCaja &) const = default;

    // cerradaEn - abiertaEn (negative when the closing lies before the opening); none
    // when either time is missing.
    std::optional<std::chrono::milliseconds> duracion() const;
};

}  // namespace qx

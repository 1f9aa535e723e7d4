#pragma once
// One worked period of the time clock (a fichajes row) as the hours report reads it,
// with its duration, the summary of hours per name and the bounds of the report's
// periods.
//
// Times are instants (UTC); screens and exports show them in local time. A row whose
// entry time is missing or does not read is kept but marked invalid: it is listed as
// such and left out of every total (it is never taken as "now"). A row without a
// readable exit is an open period: it counts up to the time given as "now".

#include "core/util/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

struct Fichaje {
    std::string id;
    std::string empleadoId;            // "" when the row has none
    std::string empleadoNombre;        // "" when the row has none
    std::optional<QDateTime> entrada;  // UTC; none when missing or unreadable
    std::optional<QDateTime> salida;   // UTC; none when missing or unreadable (open)

    bool operator==(const Fichaje &) const = default;

    static Fichaje fromRow(const Json &fila);

    bool valido() const { return entrada.has_value(); }
    bool abierto() const { return !salida.has_value(); }
    // Seconds from the entry to the exit, or to `ahora` while open; none when invalid.
    std::optional<std::int64_t> duracionSegundos(const QDateTime &ahora) const;
};

// "45m" under one hour, else "7h 05m" (whole minutes, cut).
QString duracionLabel(std::int64_t segundos);
// Always hours: "0h 45m", "7h 05m", "31h 00m".
QString fmtDuracion(std::int64_t segundos);
// The hours of the workbook: the whole minutes / 60, rounded to 2 decimals (450 min → 7.5).
double horasDecimales(std::int64_t segundos);

struct ResumenHoras {
    // The summed seconds per employee name, in the order the names first appear.
    std::vector<std::pair<std::string, std::int64_t>> porNombre;
    std::int64_t total = 0;
    int invalidos = 0;  // rows left out (no readable entry time)
};
ResumenHoras resumirHoras(const std::vector<Fichaje> &filas, const QDateTime &ahora);

// The periods of the hours report.
enum class PeriodoHorario { ultimos10, semana, mes, personalizado };

// [desde, hasta): local midnights; `hasta` is 00:00 of the day after the last day.
struct LimitesHorario {
    QDateTime desde;
    QDateTime hasta;
    // The last day inside the period (the day before `hasta`).
    QDate ultimoDia() const;
};

// The bounds of a period seen on local day `hoy` (weeks run Monday to Sunday). For
// `personalizado`, a missing start is the 1st of this month and a missing end the last
// day of this month. None for `ultimos10`, which has no bounds.
std::optional<LimitesHorario> limitesHorario(PeriodoHorario periodo, const QDate &hoy,
                                             const std::optional<QDate> &desde = std::nullopt,
                                             const std::optional<QDate> &hasta = std::nullopt);

}  // namespace qx

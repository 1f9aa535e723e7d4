#pragma once
// One company's closings (cierres) as the home screen needs them: the last closing's
// instant, and the workshop period (the tickets since the last closing, recorded as a
// closing of type "periodo_taller").

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class CierreRepository {
public:
    CierreRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The newest closing's instant (as stored, UTC); none without closings. Rows without
    // a closing time never hide a real closing. A failed read reaches the caller.
    QCoro::Task<std::optional<QDateTime>> ultimoCierre();

    struct Periodo {
        double totalVentas = 0;
        int numTickets = 0;
        std::vector<std::pair<std::string, double>> porMetodo;  // in the order first met
    };
    // The tickets that are not cancelled, recorded after `desde` (none: from the start)
    // and up to `hasta`, added up; a ticket without a method counts as "efectivo".
    QCoro::Task<Periodo> periodo(std::optional<QDateTime> desde, QDateTime hasta);
    // Records the period from `desde` to `hasta` as a closing of type "periodo_taller".
    QCoro::Task<void> registrarPeriodo(std::optional<QDateTime> desde, QDateTime hasta,
                                       Periodo periodo);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

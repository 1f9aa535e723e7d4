#pragma once
// The company's till totals as a charge raises them (incrementar_caja).

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

class CajaRepository {
public:
    CajaRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Adds a charged sale to the company's till totals. With the ticket's id the sale is
    // added once however often this is called for it (a call whose answer was lost can
    // be repeated).
    QCoro::Task<void> sumarVenta(double total, std::string metodo,
                                 std::optional<std::string> ticketId = std::nullopt);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

#include "shared/repositories/caja_repository.h"

#include <stdexcept>

namespace qx {

QCoro::Task<void> CajaRepository::sumarVenta(double total, std::string metodo,
                                             std::optional<std::string> ticketId) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
    Json p = Json::object();
    p["p_empresa_id"] = empresaId_;
    p["p_total"] = total;
    p["p_metodo"] = std::move(metodo);
    if (ticketId) p["p_ticket_id"] = *ticketId;
    co_await backend_.rpc("incrementar_caja", std::move(p));
}

}  // namespace qx

#pragma once
// The public tracking page's only way to the workshop's records: the two procedures of
// the backend, callable without a signed-in user, which check the customer's phone
// themselves (and lock an id out after a few wrong phones).

#include "core/backend/backend.h"
#include "shared/models/seguimiento.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

class SeguimientoRepository {
public:
    explicit SeguimientoRepository(Backend &backend) : backend_(backend) {}

    // The record `id` as the customer may see it with `telefono` (none: only whether the
    // backend answers). None when the backend answers nothing for the id.
    QCoro::Task<std::optional<VistaSeguimiento>> consultar(std::string id,
                                                           std::optional<std::string> telefono);
    // Accepts the repair's budget when it is pending acceptance.
    QCoro::Task<ResultadoAceptacion> aceptarPresupuesto(std::string id, std::string telefono);

private:
    Backend &backend_;
};

}  // namespace qx

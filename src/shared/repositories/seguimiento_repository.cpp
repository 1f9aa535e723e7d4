/*
 * Turns each request of the tracking page into one remote procedure call and its JSON reply into a
 * model; no table is read directly and nothing is kept between calls.
 */
#include "shared/repositories/seguimiento_repository.h"

namespace qx {

QCoro::Task<std::optional<VistaSeguimiento>>
SeguimientoRepository::consultar(std::string id, std::optional<std::string> telefono) {
    // A missing phone is sent as an explicit null, so the parameter is always present.
    Json params{{"p_id", id}, {"p_telefono", telefono ? Json(*telefono) : Json()}};
    const Json respuesta = co_await backend_.rpc("consultar_seguimiento_reparacion", params);
    if (!respuesta.is_object()) co_return std::nullopt;
    co_return VistaSeguimiento::fromRow(respuesta);
}

QCoro::Task<ResultadoAceptacion> SeguimientoRepository::aceptarPresupuesto(std::string id,
                                                                           std::string telefono) {
    Json params{{"p_id", id}, {"p_telefono", telefono}};
    const Json respuesta = co_await backend_.rpc("aceptar_presupuesto_reparacion", params);
    co_return ResultadoAceptacion::fromRow(respuesta);
}

}  // namespace qx

/*
 * Asks the backend for the next number of a document type or of a given series and reads the
 * answer strictly, so that a caller gets a whole number or an exception.
 */
#include "shared/repositories/numeracion_rpc.h"

#include <cmath>

namespace qx {

// Unwraps a one-element list, then a one-field object whatever its key: [{"n": 42}], [42] and 42
// all give 42. A float passes only when whole, so 42.0 is taken and 42.5 throws, as do null and
// the text "42".
std::int64_t numeroDeRespuesta(const Json &respuesta) {
    const Json *v = &respuesta;
    if (v->is_array() && v->size() == 1) v = &v->at(0);
    if (v->is_object() && v->size() == 1) v = &v->begin().value();
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float() && std::floor(v->get<double>()) == v->get<double>())
        return static_cast<std::int64_t>(v->get<double>());
    throw BackendError(codigos::valorInvalido,
                       "El contador no devolvió un número: " + respuesta.dump());
}

QCoro::Task<std::int64_t> consumirNumero(Backend &backend, std::string empresaId,
                                         std::string codigo, std::optional<std::string> clave) {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId;
    params["p_tipo"] = codigo;
    // Without a key the parameter is left out altogether, not sent as null.
    if (clave) params["p_clave"] = *clave;
    const Json r = co_await backend.rpc("consumir_numero", std::move(params));
    co_return numeroDeRespuesta(r);
}

QCoro::Task<std::int64_t> consumirNumeroSerie(Backend &backend, std::string serieId,
                                              std::optional<std::string> clave) {
    Json params = Json::object();
    params["p_serie_id"] = serieId;
    if (clave) params["p_clave"] = *clave;
    const Json r = co_await backend.rpc("consumir_numero_serie", std::move(params));
    co_return numeroDeRespuesta(r);
}

}  // namespace qx

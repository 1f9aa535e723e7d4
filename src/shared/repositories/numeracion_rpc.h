#pragma once
// The backend counters behind document and ticket numbers. A value, once handed out, is
// spent even when the save that needed it fails afterwards.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <optional>
#include <string>

namespace qx {

// RPC consumir_numero: the company's next value under `codigo` ("F", "P", "A", "FP",
// "IT", "tickets"). With `clave` (the id of the record the number is for) the value is
// kept against it: a repeated call with the same key answers the same value and spends
// none, so a call whose answer was lost can be made again without leaving a gap.
QCoro::Task<std::int64_t> consumirNumero(Backend &backend, std::string empresaId,
                                         std::string codigo,
                                         std::optional<std::string> clave = std::nullopt);
// RPC consumir_numero_serie: the series' next value; `clave` as above.
QCoro::Task<std::int64_t> consumirNumeroSerie(Backend &backend, std::string serieId,
                                              std::optional<std::string> clave = std::nullopt);

// The number a counter RPC answered, taken as an integer (a bare number, or the first
// value of a one-row answer). Anything else raises BackendError.
std::int64_t numeroDeRespuesta(const Json &respuesta);

}  // namespace qx

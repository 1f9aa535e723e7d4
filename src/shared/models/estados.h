#pragma once
// The states of tickets and invoicing documents. Each is stored as one text, the same
// on every backend; texto() gives that text and desdeTexto() reads it back, and no
// other code spells the texts out.
//
// A record reader that meets a text naming no state raises ErrorTipo for that field
// (leerEstado), so one record read on its own fails and a list of rows leaves that
// row out and logs it, as with any other value a reader cannot take.

#include "core/util/json.h"

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// `tickets.estado`. A charged ticket (rectifying ones included) is `cobrado`; it
// becomes `rectificado` once a rectifying ticket cancels it. `anulado` counts as
// annulled where tickets are listed or summed.
enum class EstadoTicket { cobrado, rectificado, anulado };

// `documentos.estado_cobro`: the collection state of an invoice; `devuelta` for a
// rectifying invoice.
enum class EstadoCobro { pendiente, parcial, cobrado, devuelta };

// `verifactu_estado_envio` of invoices and tickets: the submission of the record to
// the tax agency. `noAplica` ("no_aplica") is an invoice without a record.
enum class EstadoEnvio { noAplica, pendiente, enviando, reintentando, aceptada, rechazada };

// The stored text: "cobrado", "rectificado", "anulado".
std::string_view texto(EstadoTicket estado);
// "pendiente", "parcial", "cobrado", "devuelta".
std::string_view texto(EstadoCobro estado);
// "no_aplica", "pendiente", "enviando", "reintentando", "aceptada", "rechazada".
std::string_view texto(EstadoEnvio estado);

// The state whose stored text is `texto` (exact, case included); none otherwise.
template <typename Estado> std::optional<Estado> desdeTexto(std::string_view texto);
template <> std::optional<EstadoTicket> desdeTexto<EstadoTicket>(std::string_view texto);
template <> std::optional<EstadoCobro> desdeTexto<EstadoCobro>(std::string_view texto);
template <> std::optional<EstadoEnvio> desdeTexto<EstadoEnvio>(std::string_view texto);

// The state under `clave` of a record's map: none when the key is missing or null;
// ErrorTipo when the value is not a text or names no state.
template <typename Estado>
std::optional<Estado> leerEstado(const Json &map, std::string_view clave);
// As above, `porDefecto` when the key is missing or null.
template <typename Estado>
Estado leerEstado(const Json &map, std::string_view clave, Estado porDefecto) {
    return leerEstado<Estado>(map, clave).value_or(porDefecto);
}

}  // namespace qx

#pragma once
// Helpers for building rows from records.
//
// Dates are written as UTC ISO-8601 text ("2025-02-28T23:00:00.000Z"); a record
// stored in local time writes fechaIsoLocal itself.

#include "core/util/fechas.h"
#include "core/util/json.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// The value, or null when there is none.
template <typename T> Json oNulo(const std::optional<T> &valor) {
    return valor ? Json(*valor) : Json(nullptr);
}
inline Json oNulo(const std::optional<QDateTime> &valor) {
    return valor ? Json(fechaIsoUtc(*valor)) : Json(nullptr);
}

// Appends `clave` to the object `fila` while it is being built, when no key written before
// is `clave`: no search of the keys already there, so a row of many columns is built in
// one pass (assignment by key searches them all, one by one).
inline void anadirNueva(Json &fila, std::string_view clave, Json valor) {
    fila.get_ref<Json::object_t &>().emplace_back(std::string(clave), std::move(valor));
}

// An empty object with room for `columnas` keys.
inline Json objetoPara(size_t columnas) {
    Json o = Json::object();
    o.get_ref<Json::object_t &>().reserve(columnas);
    return o;
}

// Puts `clave` only when the value is set: a row written this way leaves the stored
// column as it was on update. An empty text is a value like any other.
template <typename T>
void ponerSiHay(Json &fila, std::string_view clave, const std::optional<T> &valor) {
    if (valor) fila[std::string(clave)] = *valor;
}
inline void ponerSiHay(Json &fila, std::string_view clave, const std::optional<QDateTime> &valor) {
    if (valor) fila[std::string(clave)] = fechaIsoUtc(*valor);
}

}  // namespace qx

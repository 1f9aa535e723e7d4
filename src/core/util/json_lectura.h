#pragma once
// Strict readers of backend rows and JSON maps, used by every record's fromRow and fromMap.
//
// - A missing key and a null value read alike: the version with a default returns the
//   default, the one without returns std::nullopt. `buscarClave` tells them apart for
//   the few callers that care.
// - A value of another type is an error (ErrorTipo); nothing is converted, with one
//   widening: a real may be read from an integer. An integer is never read from a
//   real (not even 2.0), a flag is not a number and a text is not a number.
// - The row itself must be a JSON object.

#include "core/util/json.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A value of the wrong type (or a date text that does not parse) in a row.
class ErrorTipo : public std::runtime_error {
public:
    ErrorTipo(std::string clave, const std::string &mensaje)
        : std::runtime_error(mensaje), clave_(std::move(clave)) {}
    // The key whose value was wrong ("" when the row itself was).
    const std::string &clave() const { return clave_; }

private:
    std::string clave_;
};

// The value under `clave`, null included; nullptr when the key is missing.
const Json *buscarClave(const Json &fila, std::string_view clave);
// True when the key is there and its value is not null.
bool tieneValor(const Json &fila, std::string_view clave);

std::optional<std::string> leerTexto(const Json &fila, std::string_view clave);
std::string leerTexto(const Json &fila, std::string_view clave, std::string_view porDefecto);

std::optional<std::int64_t> leerEntero(const Json &fila, std::string_view clave);
std::int64_t leerEntero(const Json &fila, std::string_view clave, std::int64_t porDefecto);

// Any JSON number; integers widen to reals.
std::optional<double> leerReal(const Json &fila, std::string_view clave);
double leerReal(const Json &fila, std::string_view clave, double porDefecto);

std::optional<bool> leerBool(const Json &fila, std::string_view clave);
bool leerBool(const Json &fila, std::string_view clave, bool porDefecto);
// A text default would silently become `true`.
bool leerBool(const Json &fila, std::string_view clave, const char *porDefecto) = delete;

// A JSON object; an empty object when missing or null.
const Json &leerObjeto(const Json &fila, std::string_view clave);
// A JSON array; an empty array when missing or null. Its items are not checked.
const Json &leerLista(const Json &fila, std::string_view clave);
// An array of texts; empty when missing or null. Any other item is an error.
std::vector<std::string> leerListaTextos(const Json &fila, std::string_view clave);
// An array read item by item as text: texts as they are, anything else as its JSON
// text (5 -> "5", 2.5 -> "2.5", true -> "true").
std::vector<std::string> leerListaComoTextos(const Json &fila, std::string_view clave);

// An ISO-8601 text (see leerFechaIso): in UTC when the text carries a zone, local
// wall-clock time when it does not. A text that does not parse is an error.
std::optional<QDateTime> leerFecha(const Json &fila, std::string_view clave);
// leerFecha turned into local time (the stored instants of documents and tickets).
std::optional<QDateTime> leerFechaLocal(const Json &fila, std::string_view clave);

// `valor` itself when it is a JSON object; otherwise ErrorTipo naming `donde`
// (for items of a list: "lineas").
const Json &comoObjeto(const Json &valor, std::string_view donde);

}  // namespace qx

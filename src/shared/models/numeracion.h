#pragma once
// Number texts of documents and tickets: prefix, the four-digit local calendar year at
// the moment of numbering, "/", and the counter filled with "0" to four digits (a
// counter of five digits or more is written in full): F2025/0007, T2025/0042,
// F2025/20731.

#include <QDateTime>

#include <cstdint>
#include <string>
#include <string_view>

namespace qx {

// The counter part: 7 -> "0007", 20731 -> "20731". A negative counter is never handed
// out by the backend and raises std::invalid_argument.
std::string contadorConCeros(std::int64_t contador);

// The present moment in local time, from the injectable clock (the default date of a
// new document or ticket).
QDateTime momentoActual();

// prefijo + year of `momento` in local time + "/" + contadorConCeros(contador).
std::string formarNumero(std::string_view prefijo, std::int64_t contador, const QDateTime &momento);

}  // namespace qx

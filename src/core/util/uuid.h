#pragma once
// Record identifiers: random UUIDs (version 4) and name-based UUIDs (version 5,
// SHA-1), always as lower-case canonical text (8-4-4-4-12, no braces).

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// A new random identifier (version 4).
std::string nuevoUuid();

// The version 5 identifier of `nombre` (its UTF-8 bytes) in the namespace `espacio`.
// Throws std::invalid_argument when `espacio` is not a canonical UUID text.
std::string uuidV5(std::string_view espacio, std::string_view nombre);

// True for a UUID in canonical text form (either case, no braces).
bool esUuid(std::string_view texto);

}  // namespace qx

#pragma once
// The stored form of a PIN (employee PINs in empleados.pin, the administrator PIN in
// config.pin_admin). Every PIN check of the program goes through here.
//
// Stored form: "<number of digits>$<salt, 32 hex digits>$<SHA-256 hex of salt + PIN>",
// for example "4$9f0c…$3a7e…". The salt is hashed as the hex text it is stored as,
// followed by the PIN's digits. The form always holds "$", so it is never digits only:
// a value made only of digits is a PIN still kept in plain form (rows made before PINs
// were hashed); it is compared directly and should be replaced by formatoPin of the
// typed PIN at the first match. An empty or missing value means "no PIN": nothing
// matches it.

#include <string>
#include <string_view>

namespace qx {

// The stored form of `pin`, with a fresh random salt. `pin` must be one or more digits
// (std::invalid_argument otherwise: an empty PIN would match an empty entry).
std::string formatoPin(std::string_view pin);

struct VerificacionPin {
    bool correcto = false;
    // The stored value was the PIN in plain form and it matched: write formatoPin(tecleado)
    // over it.
    bool requiereMigrar = false;
};

// Checks a typed PIN against a stored value (stored form or plain digits). The
// comparison takes the same time whatever digits match. A stored value that is neither
// form, or empty, never matches.
VerificacionPin verificarPin(std::string_view almacenado, std::string_view tecleado);

// The number of digits of the PIN behind a stored value (stored form or plain digits);
// 0 when there is no PIN or the value is not one of the two forms. The PIN pad sizes
// itself with it.
int longitudPin(std::string_view almacenado);

// The lengths a PIN may have: every PIN that is set or typed has 4 to 6 digits.
inline constexpr int longitudMinimaPin = 4;
inline constexpr int longitudMaximaPin = 6;
// Whether `pin` can be set as a PIN: 4 to 6 digits, as the PIN pads take.
bool pinAdmisible(std::string_view pin);

// True when the value is a PIN still in plain form (one or more digits only).
bool esPinEnClaro(std::string_view almacenado);

}  // namespace qx

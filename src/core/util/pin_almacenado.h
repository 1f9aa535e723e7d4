#pragma once
// The stored form of a PIN (employee PINs in empleados.pin, the administrator PIN in
// config.pin_admin). Every PIN check of the program goes through here.
//
// Stored form: "pbkdf2_sha256$<iterations>$<number of digits>$<salt, 32 hex digits>$
// <PBKDF2-HMAC-SHA256 of the PIN with that salt, 64 hex digits>", the same slow salted
// derivation that account passwords use, with a count that keeps one check well under a
// tenth of a second on a till. The count travels in the text, so it can be raised later.
//
// Two older forms are still read, and flagged to be replaced by formatoPin of the typed
// PIN at the first match (requiereMigrar): "<digits>$<salt hex>$<SHA-256 hex of salt hex +
// PIN>" (one fast hash, found by brute force at once), and a value made only of digits (a
// PIN kept in plain form). An empty or missing value means "no PIN": nothing matches it.
// Neither has to wait for a right entry to lose its weakness (formaMejorada): a plain PIN
// gets its stored form, and the fast hash is wrapped in the same derivation,
// "pbkdf2_sha256_sha256$<iterations>$<digits>$<salt>$<older salt>$<PBKDF2-HMAC-SHA256 of
// the older SHA-256 hex text>", which is read too and replaced at its first match.
//
// The hosted database keeps the stored form to itself and shows the devices
// "servidor$<number of digits>": there is a PIN, checked by the server; nothing typed
// matches it on the device.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qx {

// The stored form of `pin`, with a fresh random salt. `pin` must be one or more digits
// (std::invalid_argument otherwise: an empty PIN would match an empty entry).
std::string formatoPin(std::string_view pin);

struct VerificacionPin {
    bool correcto = false;
    // The stored value was an older form (plain, or one fast hash) and it matched: write
    // formatoPin(tecleado) over it.
    bool requiereMigrar = false;
};

// Checks a typed PIN against a stored value (stored form or plain digits). The
// comparison takes the same time whatever digits match. A stored value that is neither
// form, or empty, never matches.
VerificacionPin verificarPin(std::string_view almacenado, std::string_view tecleado);

// The stored form that replaces an older one without knowing the PIN: formatoPin of a
// plain PIN, the wrapped form of a fast hash; none for any other value (already derived,
// "servidor$…", empty, unreadable).
std::optional<std::string> formaMejorada(std::string_view almacenado);

// The number of digits of the PIN behind a stored value (stored form, plain digits or
// the hosted database's "servidor$<digits>"); 0 when there is no PIN or the value is
// none of these. The PIN pad sizes
// itself with it.
int longitudPin(std::string_view almacenado);

// The lengths a PIN may have: every PIN that is set or typed has 4 to 6 digits.
inline constexpr int longitudMinimaPin = 4;
inline constexpr int longitudMaximaPin = 6;
// Whether `pin` can be set as a PIN: 4 to 6 digits, as the PIN pads take.
bool pinAdmisible(std::string_view pin);

// True when the value is a PIN still in plain form (one or more digits only).
bool esPinEnClaro(std::string_view almacenado);

// The derivation's iterations in the stored form formatoPin writes.
inline constexpr int iteracionesPin = 60000;

// What a PIN check refused for too many wrong PINs says: "Demasiados intentos. Espera
// 30 s." under a minute, "… Espera 2 min." (whole minutes, rounded up) from there.
std::string textoEsperaPin(int segundos);

// A PIN check refused because too many wrong PINs locked it for a while (by the backend,
// which counts them); what() is textoEsperaPin of the seconds left.
class PinBloqueado : public std::runtime_error {
public:
    explicit PinBloqueado(int segundos)
        : std::runtime_error(textoEsperaPin(segundos)), segundos_(segundos) {}
    int segundos() const { return segundos_; }

private:
    int segundos_;
};

}  // namespace qx

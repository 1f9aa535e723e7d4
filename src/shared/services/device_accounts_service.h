#pragma once
// The company accounts this computer remembers, so that the next sign-in is a tap on
// the company's card and a 4-digit quick-access PIN. Everything lives in the device's
// local preferences and never reaches the backend:
//
//   "qx_device_accounts_v1"   the list, a compact JSON array, oldest saved first
//   "qx_pwd_" + e-mail        the account's password, encrypted
//   "qx_pin_" + e-mail        the account's quick-access PIN, encrypted
//   "qx_cipher_key_v1"        the device key: 32 random bytes in Base64, only where
//                             no credential store answers (see below)
//   "qx_intentos_pin_" + e-mail  the wrong quick-access PINs in a row and the end of the
//                             wait they impose: {"fallos": n, "hasta": UTC ISO text}
//
// The quick-access PIN is bounded on the device, across restarts: the first
// kFallosSinEspera wrong PINs in a row cost nothing, each further one imposes a wait (30 s,
// doubling, at most 15 min) during which no PIN is checked, and the kFallosBloqueo-th
// forgets the kept password, so that only the full password signs the account in again
// (desbloquearPin). Neither the password nor the PIN is encrypted under anything made
// from the PIN: both are under the device key, so a copy of the preferences gives a
// guesser nothing to try PINs against.
//
// Given the data folder's keys (ClavesCarpetaDatos), the device key lives in the system's
// credential store under that name, not in the preferences: a copy of the data folder
// opens no password or PIN. A key found in the preferences moves into the store once one
// answers; where none answers it stays there, readable by the owner only.
//
// An encrypted value is Base64(16-byte IV) + "." + Base64(AES-256-CBC, PKCS#7 padding,
// of the text's UTF-8 bytes), with a fresh IV every time; the empty text is stored as
// the empty text. The service keeps no state: each operation reads the preferences and
// writes back.

#include "core/platform/claves_carpeta_datos.h"
#include "core/platform/preferencias.h"
#include "core/util/json.h"
#include "shared/models/dispositivo.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// One remembered account. A value, never changed in place.
struct CuentaGuardada {
    std::string email;          // as typed at sign-in, trimmed; compared exactly
    std::string empresaId;      // "" for an account without a company
    std::string nombreEmpresa;  // shown on the card and in the PIN dialog
    std::optional<std::string> logoUrl;
    RolDispositivo rol = RolDispositivo::gestion;

    // Keys in order: email, empresaId, nombreEmpresa, logoUrl (only when there is one), rol.
    Json toJson() const;
    // The three texts are required strings; a missing or null logo is none; a role other
    // than "tpv" or "comandero" (absent, null, any other value) is gestion. Throws
    // std::runtime_error on anything else.
    static CuentaGuardada fromJson(const Json &j);
    // A copy with that company name and, when given, that logo (none keeps the old one).
    CuentaGuardada copyWith(std::string nombre,
                            std::optional<std::string> logo = std::nullopt) const;

    bool operator==(const CuentaGuardada &) const = default;
};

// The device key does not make a usable AES key, or none can be had (the credential store
// that holds it does not answer).
class ErrorCifrado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DeviceAccountsService {
public:
    // `claves` (of the data folder the preferences belong to; it outlives the service)
    // keeps the device key; none: the key lives in the preferences.
    explicit DeviceAccountsService(Preferencias &preferencias, ClavesCarpetaDatos *claves = nullptr)
        : prefs_(preferencias), claves_(claves) {}

    static inline const char *const kCuentas = "qx_device_accounts_v1";
    static inline const char *const kPrefijoPassword = "qx_pwd_";
    static inline const char *const kPrefijoPin = "qx_pin_";
    static inline const char *const kClave = "qx_cipher_key_v1";
    static inline const char *const kPrefijoIntentos = "qx_intentos_pin_";

    // Wrong PINs in a row that cost no wait, and the one that locks the PIN.
    static constexpr int kFallosSinEspera = 3;
    static constexpr int kFallosBloqueo = 8;

    // Where the quick-access PIN of an account stands.
    struct EstadoPin {
        int fallos = 0;          // wrong PINs in a row
        int esperaSeg = 0;       // seconds before the next PIN is checked
        bool bloqueado = false;  // only the password signs the account in
    };
    enum class ResultadoPin {
        Correcto,
        Incorrecto,  // counted; esperaSeg is the wait it imposed (0 while still free)
        Espera,      // not checked nor counted: esperaSeg still to wait
        Bloqueado,   // not checked: the PIN no longer serves (the password was forgotten)
    };
    struct ComprobacionPin {
        ResultadoPin resultado = ResultadoPin::Incorrecto;
        int esperaSeg = 0;
    };

    // The remembered accounts in list order. A missing, empty or unreadable list (not
    // JSON, not an array, or any one element that does not convert) is the empty list.
    QCoro::Task<std::vector<CuentaGuardada>> getCuentas();
    // Remembers the account (replacing an entry of the same e-mail, now last) and its
    // password. The password is encrypted first: when that fails (ErrorCifrado) nothing
    // has been written.
    QCoro::Task<void> guardarCuenta(CuentaGuardada cuenta, std::string password);
    // Stores the encrypted PIN of that e-mail; the list and the password stay.
    QCoro::Task<void> guardarPin(std::string email, std::string pin);
    // Forgets the account, its password and its PIN. The device key stays.
    QCoro::Task<void> eliminarCuenta(std::string email);
    // Puts `cuenta` in the place of every entry with its e-mail (name and logo refresh).
    QCoro::Task<void> actualizarMeta(CuentaGuardada cuenta);
    // None when nothing is stored for that e-mail or the value does not decrypt.
    QCoro::Task<std::optional<std::string>> getPassword(std::string email);
    // Yes exactly when a PIN is stored for that e-mail and it equals `pin`. Counts nothing:
    // the sign-in screen checks through comprobarPin.
    QCoro::Task<bool> verificarPin(std::string email, std::string pin);

    // The PIN's state at `ahora` (UTC). A count that cannot be read locks the PIN; a wait
    // longer than the one its count imposes (the clock was put back) is that one.
    EstadoPin estadoPin(const std::string &email, const QDateTime &ahora) const;
    // A typed quick-access PIN under the device's limit (see above): a right one clears
    // the count; a wrong one is counted, and the kFallosBloqueo-th locks the PIN.
    QCoro::Task<ComprobacionPin> comprobarPin(std::string email, std::string pin, QDateTime ahora);
    // After the account's full password was accepted: keeps it again (when the account is
    // still remembered) and ends the PIN's count and lock.
    QCoro::Task<void> desbloquearPin(std::string email, std::string password);

private:
    std::vector<CuentaGuardada> leerCuentas() const;
    void persistir(const std::vector<CuentaGuardada> &cuentas);
    // The device key, made first when there is none. Throws ErrorCifrado when the key
    // kept is no AES key or none can be had.
    QByteArray clave() const;
    std::string cifrar(const std::string &texto) const;
    std::optional<std::string> descifrar(const std::optional<std::string> &valor) const;
    void guardarIntentos(const std::string &email, int fallos, const QDateTime &hasta);

    Preferencias &prefs_;
    ClavesCarpetaDatos *claves_ = nullptr;
};

}  // namespace qx

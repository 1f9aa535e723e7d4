#pragma once
// Accounts and sessions of the embedded backend. Passwords are kept as salted
// PBKDF2-HMAC-SHA256 hashes; the session is kept on the device encrypted (never in the
// clear) and restored at start; only a hash of each token is stored in the database.

#include "core/backend/backend.h"
#include "core/backend/sesion_guardada.h"
#include "core/backend/sqlite/sqlite_db.h"

#include <optional>
#include <string>

namespace qx::sqlite {

// How accounts keep their e-mail: trimmed and lower-cased.
std::string normalizarEmail(const std::string &email);

// An account ready to be stored: its e-mail normalised and its password hashed.
struct CuentaNueva {
    std::string email;
    std::string hash;
};

class SqliteAuth {
public:
    // `claves` (may be null: the key file only) keeps the saved session's key.
    SqliteAuth(BaseDatos &db, std::string carpetaDatos, ClavesCarpetaDatos *claves = nullptr);
    ~SqliteAuth();

    // Creates the account tables when missing (idempotent).
    void instalar();
    // Returns the new account's id. Throws AuthError "User already registered" when the
    // e-mail (compared without case) exists, "Password should be at least 6 characters"
    // for a short password, "Unable to validate email address: invalid format".
    std::string crearCuenta(const std::string &email, const std::string &password);
    // The checks and the hashing of crearCuenta, touching no table: done before a write
    // transaction, the slow hash holds no lock.
    static CuentaNueva prepararCuenta(const std::string &email, const std::string &password);
    std::string crearCuenta(const CuentaNueva &cuenta);
    // True when an account with this e-mail (normalised as below) exists.
    bool existeCuenta(const std::string &email);
    // Throws AuthError "Invalid login credentials" (unknown e-mail or wrong password).
    AuthSession iniciarSesion(const std::string &email, const std::string &password);
    // Ends the current session (its row and the device's copy).
    void cerrarSesion();
    const std::optional<AuthSession> &sesion() const { return sesion_; }
    std::string uid() const { return sesion_ ? sesion_->user.id : std::string(); }
    // Restores the session kept on the device, when it is still valid on this database.
    // A file busy past the connection's own wait throws BackendError 55P03 (nothing is
    // changed, and the device's copy is kept): the caller may try again.
    std::optional<AuthSession> restaurar();

private:
    struct Cuenta {
        AuthUser usuario;
        std::string hash;
    };
    // The account with this e-mail, read with no statement left open.
    std::optional<Cuenta> leerCuenta(const std::string &email);
    // Makes a new token pair for `usuario` and records the hashes of both.
    AuthSession abrirSesion(const AuthUser &usuario);
    void borrarFilaSesion(const AuthSession &s);
    // Writes the encrypted copy of the session (refresh token and user) to the device.
    void guardarEnDispositivo(const AuthSession &s);

    BaseDatos &db_;
    // The device's copy (sesion.bin, its key in the credential store or clave_sesion.bin);
    // inactive without a folder.
    SesionGuardada guardada_;
    std::optional<AuthSession> sesion_;
};

}  // namespace qx::sqlite

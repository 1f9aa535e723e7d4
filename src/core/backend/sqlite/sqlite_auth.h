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

class SqliteAuth {
public:
    SqliteAuth(BaseDatos &db, std::string carpetaDatos);
    ~SqliteAuth();

    // Creates the account tables when missing (idempotent).
    void instalar();
    // Returns the new account's id. Throws AuthError "User already registered" when the
    // e-mail (compared without case) exists, "Password should be at least 6 characters"
    // for a short password, "Unable to validate email address: invalid format".
    std::string crearCuenta(const std::string &email, const std::string &password);
    // True when an account with this e-mail (normalised as below) exists.
    bool existeCuenta(const std::string &email);
    // Throws AuthError "Invalid login credentials" (unknown e-mail or wrong password).
    AuthSession iniciarSesion(const std::string &email, const std::string &password);
    // Ends the current session (its row and the device's copy).
    void cerrarSesion();
    const std::optional<AuthSession> &sesion() const { return sesion_; }
    std::string uid() const { return sesion_ ? sesion_->user.id : std::string(); }
    // Restores the session kept on the device, when it is still valid on this database.
    std::optional<AuthSession> restaurar();

private:
    // Makes a new token pair for `usuario` and records the hashes of both.
    AuthSession abrirSesion(const AuthUser &usuario);
    void borrarFilaSesion(const AuthSession &s);
    // Writes the encrypted copy of the session (refresh token and user) to the device.
    void guardarEnDispositivo(const AuthSession &s);

    BaseDatos &db_;
    // The device's copy (sesion.bin, key in clave_sesion.bin); inactive without a folder.
    SesionGuardada guardada_;
    std::optional<AuthSession> sesion_;
};

}  // namespace qx::sqlite

#include "core/backend/sqlite/sqlite_auth.h"

// Placeholder: the real implementation replaces this file.
namespace qx::sqlite {
SqliteAuth::SqliteAuth(BaseDatos &db, std::string carpetaDatos) : db_(db), carpeta_(std::move(carpetaDatos)) {}
SqliteAuth::~SqliteAuth() = default;
void SqliteAuth::instalar() {}
std::string SqliteAuth::crearCuenta(const std::string &, const std::string &) { throw AuthError("No implementado"); }
AuthSession SqliteAuth::iniciarSesion(const std::string &, const std::string &) { throw AuthError("No implementado"); }
void SqliteAuth::cerrarSesion() { sesion_.reset(); }
std::optional<AuthSession> SqliteAuth::restaurar() { return std::nullopt; }
}  // namespace qx::sqlite

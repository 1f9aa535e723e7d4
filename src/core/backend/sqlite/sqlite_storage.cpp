#include "core/backend/sqlite/sqlite_storage.h"
#include "core/backend/backend_error.h"

// Placeholder: the real implementation replaces this file.
namespace qx::sqlite {
SqliteStorage::SqliteStorage(std::string carpetaDatos) : carpeta_(std::move(carpetaDatos)) {}
std::string SqliteStorage::subir(const std::string &, const std::string &, const QByteArray &, const std::string &, bool) {
    throw BackendError("400", "No implementado");
}
std::string SqliteStorage::urlPublica(const std::string &, const std::string &) const { return {}; }
std::string SqliteStorage::archivo(const std::string &, const std::string &) const { return {}; }
}  // namespace qx::sqlite

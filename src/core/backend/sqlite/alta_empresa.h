#pragma once
// Creating a company on the embedded backend: the account, its `empresas` and `config`
// rows and the administrator's `empleados` row, all or nothing.

#include "core/backend/sqlite/sqlite_backend.h"

#include <string>

namespace qx {

struct EmpresaCreada {
    std::string empresaId;
    std::string usuarioId;
};

// Throws AuthError (the e-mail exists, short password) or BackendError; nothing is
// left behind on failure.
EmpresaCreada crearEmpresa(SqliteBackend &backend, const std::string &email, const std::string &password,
                           const std::string &nombreEmpresa);

}  // namespace qx

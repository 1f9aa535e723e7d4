#pragma once
// Creating a company on the embedded backend: the account, its `empresas` and `config`
// rows and the administrator's `empleados` row, all or nothing. The administrator gets a
// PIN only when one is given (the demo company of scripts/run.sh); it is stored in the
// hashed form every PIN check reads.

#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/models/pin_almacenado.h"  // pinAdmisible

#include <optional>
#include <string>

namespace qx {

struct EmpresaCreada {
    std::string empresaId;
    std::string usuarioId;
};

// Throws AuthError (the e-mail exists, short password) or BackendError (no name, a PIN
// that is not 4 to 6 digits); nothing is left behind on failure.
EmpresaCreada crearEmpresa(SqliteBackend &backend, const std::string &email,
                           const std::string &password, const std::string &nombreEmpresa,
                           const std::optional<std::string> &pinAdministrador = std::nullopt);

}  // namespace qx

#pragma once
// Creating a company on the embedded backend: the account, its `empresas` and `config`
// rows and the administrator's `empleados` row, all or nothing. The administrator gets a
// PIN only when one is given (the demo company of scripts/run.sh); it is stored in the
// hashed form every PIN check reads.

#include "core/backend/sqlite/sqlite_auth.h"  // CuentaNueva
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"  // pinAdmisible

#include <optional>
#include <string>
#include <string_view>

namespace qx {

struct EmpresaCreada {
    std::string empresaId;
    std::string usuarioId;
};

// The program's mode for a kind of business as the command line names it: "tienda" or
// "bar" the point of sale (qxtpv), "taller" the workshop (qxtaller), "facturacion" (or
// "facturación") invoicing only (qxfacturacion); none for any other word.
std::optional<std::string> modoDeTipoNegocio(std::string_view tipo);

// `modoApp` is stored as the company's type, the mode its settings fall back to.
// Throws AuthError (the e-mail exists, short password) or BackendError (no name, a PIN
// that is not 4 to 6 digits); nothing is left behind on failure.
EmpresaCreada crearEmpresa(SqliteBackend &backend, const std::string &email,
                           const std::string &password, const std::string &nombreEmpresa,
                           const std::optional<std::string> &pinAdministrador = std::nullopt,
                           const std::string &modoApp = "qxtpv");
// The same with the account prepared beforehand (sqlite::SqliteAuth::prepararCuenta, the
// slow password hash): throws AuthError only when the e-mail exists.
EmpresaCreada crearEmpresa(SqliteBackend &backend, const sqlite::CuentaNueva &cuenta,
                           const std::string &nombreEmpresa,
                           const std::optional<std::string> &pinAdministrador = std::nullopt,
                           const std::string &modoApp = "qxtpv");

}  // namespace qx

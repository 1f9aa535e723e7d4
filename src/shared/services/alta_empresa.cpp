/*
 * Sets up a company as four linked rows inside one transaction, after checking the input. The
 * overload taking a password checks, hashes and then delegates to the one taking a prepared
 * account, which does all the writing. The account's id becomes the employee's id and the new
 * company id ties the settings and the employee to the company.
 */
#include "shared/services/alta_empresa.h"

#include "core/backend/sqlite/sqlite_auth.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"

namespace qx {

// Matches whole words with case, so "bar" gives "qxtpv" while "Bar" gives none.
std::optional<std::string> modoDeTipoNegocio(std::string_view tipo) {
    if (tipo == "tienda" || tipo == "bar") return "qxtpv";
    if (tipo == "taller") return "qxtaller";
    if (tipo == "facturacion" || tipo == "facturación") return "qxfacturacion";
    return std::nullopt;
}

namespace {

// An absent PIN passes; an empty one that is present goes through pinAdmisible like any other.
void comprobarAlta(const std::string &nombreEmpresa,
                   const std::optional<std::string> &pinAdministrador) {
    if (nombreEmpresa.empty())
        throw BackendError(codigos::valorInvalido, "El nombre de la empresa no puede estar vacío");
    if (pinAdministrador && !pinAdmisible(*pinAdministrador))
        throw BackendError(codigos::valorInvalido,
                           "El PIN del administrador debe tener de 4 a 6 cifras");
}

}  // namespace

EmpresaCreada crearEmpresa(SqliteBackend &backend, const std::string &email,
                           const std::string &password, const std::string &nombreEmpresa,
                           const std::optional<std::string> &pinAdministrador,
                           const std::string &modoApp) {
    // Checked here as well as in the overload below, so a bad name or PIN fails before the slow
    // hash is spent.
    comprobarAlta(nombreEmpresa, pinAdministrador);
    // The password is hashed before the write lock is taken: other processes sharing the
    // file are not held up by it.
    return crearEmpresa(backend, sqlite::SqliteAuth::prepararCuenta(email, password), nombreEmpresa,
                        pinAdministrador, modoApp);
}

EmpresaCreada crearEmpresa(SqliteBackend &backend, const sqlite::CuentaNueva &cuenta,
                           const std::string &nombreEmpresa,
                           const std::optional<std::string> &pinAdministrador,
                           const std::string &modoApp) {
    comprobarAlta(nombreEmpresa, pinAdministrador);
    const std::string &correo = cuenta.email;
    // An exception from any insert leaves this scope before confirmar, which undoes the account
    // too.
    sqlite::BaseDatos::Transaccion t(backend.baseDatos());
    EmpresaCreada r;
    r.usuarioId = backend.crearCuenta(cuenta);
    r.empresaId = nuevoUuid();
    backend.insertar(
        "empresas", Json{{"id", r.empresaId}, {"nombre", nombreEmpresa}, {"tipo", modoApp}}, false);
    // The settings keep no mode of their own: the company's type is theirs.
    backend.insertar("config", Json{{"empresa_id", r.empresaId}, {"nombre_empresa", nombreEmpresa}},
                     false);
    // The employee row reuses the account id because AuthService::cargarUsuario looks up empleados
    // by the session user's id.
    Json administrador{{"id", r.usuarioId},
                       {"empresa_id", r.empresaId},
                       {"nombre", "Administrador"},
                       {"email", correo},
                       {"rol", "admin"},
                       {"activo", true}};
    // Without a PIN the column is left out of the row altogether.
    if (pinAdministrador) administrador["pin"] = formatoPin(*pinAdministrador);
    backend.insertar("empleados", administrador, false);
    t.confirmar();
    return r;
}

}  // namespace qx

/*
 * Creates a company with its administrator account, and tells whether an e-mail already has one.
 * Both paths reduce the address to the same form first, so what is stored and what is searched
 * agree. The account and the company's rows are written within one transaction, confirmed only
 * after the last insert.
 */
#include "app/alta_empresa.h"

#include "core/util/uuid.h"

#include <algorithm>
#include <cctype>

namespace qx {

namespace {
std::string normalizarEmail(std::string email) {
    // Takes unsigned char because std::isspace is undefined for negative values, which the bytes
    // of accented letters can be as plain char.
    auto noBlanco = [](unsigned char c) { return !std::isspace(c); };
    email.erase(email.begin(), std::find_if(email.begin(), email.end(), noBlanco));
    email.erase(std::find_if(email.rbegin(), email.rend(), noBlanco).base(), email.end());
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
    return email;
}
}  // namespace

EmpresaCreada crearEmpresa(SqliteBackend &backend, const std::string &email, const std::string &password,
                           const std::string &nombreEmpresa) {
    if (nombreEmpresa.empty()) throw BackendError(codigos::valorInvalido, "El nombre de la empresa no puede estar vacío");
    sqlite::BaseDatos::Transaccion t(backend.baseDatos());
    EmpresaCreada r;
    r.usuarioId = backend.crearCuenta(normalizarEmail(email), password);
    r.empresaId = nuevoUuid();
    backend.insertar("empresas", Json{{"id", r.empresaId}, {"nombre", nombreEmpresa}}, false);
    backend.insertar("config", Json{{"empresa_id", r.empresaId}, {"nombre_empresa", nombreEmpresa}}, false);
    // The employee row takes the account's id as its own, which ties the login to the employee.
    backend.insertar("empleados",
                     Json{{"id", r.usuarioId},
                          {"empresa_id", r.empresaId},
                          {"nombre", "Administrador"},
                          {"email", normalizarEmail(email)},
                          {"rol", "admin"},
                          {"activo", true}},
                     false);
    t.confirmar();
    return r;
}

bool existeCuenta(SqliteBackend &backend, const std::string &email) {
    auto s = backend.baseDatos().preparar("SELECT 1 FROM _qx_cuentas WHERE email = ?");
    s.enlazar(1, normalizarEmail(email));
    return s.paso();
}

}  // namespace qx

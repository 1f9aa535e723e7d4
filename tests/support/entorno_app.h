#pragma once
// Pieces the app-level tests share: the in-memory backend helpers and naming an employee
// with a PIN.

#include "core/backend/sqlite/sqlite_auth.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"

#include <map>
#include <string>
#include <utility>

namespace qxtest {

// The stored form of `pin`, derived once per PIN in a test program: the fixtures that give
// their employees the same PINs in every test function do not pay the slow derivation each
// time (every check of a PIN typed still derives it in full). Not for tests of the stored
// form itself, whose salt is new at each derivation.
inline std::string pinGuardado(const std::string &pin) {
    static std::map<std::string, std::string> hechos;
    auto it = hechos.find(pin);
    if (it == hechos.end()) it = hechos.emplace(pin, qx::formatoPin(pin)).first;
    return it->second;
}

// qx::crearEmpresa with the account's password hashed once per e-mail and password in a
// test program: the fixtures that make a company in every test function do not pay the
// slow hash each time (a sign-in with the password still checks it in full).
inline qx::EmpresaCreada crearEmpresaDePrueba(qx::SqliteBackend &b, const std::string &email,
                                              const std::string &password,
                                              const std::string &nombreEmpresa) {
    static std::map<std::pair<std::string, std::string>, qx::sqlite::CuentaNueva> hechas;
    auto it = hechas.find({email, password});
    if (it == hechas.end())
        it = hechas
                 .emplace(std::pair(email, password),
                          qx::sqlite::SqliteAuth::prepararCuenta(email, password))
                 .first;
    return qx::crearEmpresa(b, it->second, nombreEmpresa);
}

// Gives employee `id` the name `nombre` and the PIN `pin`.
inline void nombrarEmpleado(qx::SqliteBackend &b, const std::string &id, const std::string &nombre,
                            const std::string &pin) {
    qx::Json cambios = qx::Json::object();
    cambios["nombre"] = nombre;
    cambios["pin"] = pinGuardado(pin);
    b.actualizar(qx::Query("empleados").eq("id", id), cambios, false);
}

}  // namespace qxtest

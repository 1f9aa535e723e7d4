#pragma once
// Pieces the app-level tests share: the in-memory backend helpers and naming an employee
// with a PIN.

#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/models/pin_almacenado.h"
#include "support/backend_memoria.h"

#include <string>

namespace qxtest {

// Gives employee `id` the name `nombre` and the PIN `pin`.
inline void nombrarEmpleado(qx::SqliteBackend &b, const std::string &id, const std::string &nombre,
                            const std::string &pin) {
    qx::Json cambios = qx::Json::object();
    cambios["nombre"] = nombre;
    cambios["pin"] = qx::formatoPin(pin);
    b.actualizar(qx::Query("empleados").eq("id", id), cambios, false);
}

}  // namespace qxtest

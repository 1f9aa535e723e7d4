#pragma once
// Pieces the app-level tests share: the options of an embedded backend held in memory,
// and naming an employee with a PIN.

#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/models/pin_almacenado.h"
#include "support/soporte.h"

#include <string>

namespace qxtest {

// An embedded backend in memory with the app's schema, a fresh data folder and no
// session restored from an earlier run.
inline qx::SqliteBackendOptions opcionesEnMemoria() {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ":memory:";
    o.rutaEsquema = archivoEsquema().toStdString();
    o.carpetaDatos = carpetaTemporal().toStdString();
    o.restaurarSesion = false;
    return o;
}

// Gives employee `id` the name `nombre` and the PIN `pin`.
inline void nombrarEmpleado(qx::SqliteBackend &b, const std::string &id, const std::string &nombre,
                            const std::string &pin) {
    qx::Json cambios = qx::Json::object();
    cambios["nombre"] = nombre;
    cambios["pin"] = qx::formatoPin(pin);
    b.actualizar(qx::Query("empleados").eq("id", id), cambios, false);
}

}  // namespace qxtest

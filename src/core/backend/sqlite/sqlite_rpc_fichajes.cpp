// The time clock's procedure of the embedded backend, with the same contract as the
// hosted engine's (backend/supabase/migrations/0024_fichajes.sql):
//
//   registrar_salida_fichaje(p_empresa_id, p_empleado_id, p_fichaje_id,
//                            p_empleado_nombre, p_salida)
//       closes the employee's open period: writes the fichajes row (entrada = the
//       employee's fichado_desde, salida = p_salida or now, tipo "salida") and then
//       clears fichado and fichado_desde, in one step. Answers the fichajes row.
//       A call whose row p_fichaje_id already exists answers that row again (a retry
//       whose first answer was lost); an employee who is not clocked in answers null
//       and nothing is written. An employee of another company, or none, is refused.
//
// It runs inside the RPC's immediate transaction: both writes land, or neither.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"

namespace qx::sqlite {

namespace {

Json registrarSalidaFichaje(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const std::string empleadoId = p.uuid("p_empleado_id");
    const std::string fichajeId = p.uuid("p_fichaje_id");
    const auto nombre = p.textoOpcional("p_empleado_nombre");
    const std::string salida = p.instanteOAhora("p_salida");

    const Json empleados =
        b.seleccionar(Query("empleados").eq("id", empleadoId).eq("empresa_id", empresaId));
    if (empleados.empty())
        throw BackendError(codigos::lanzadoPorRpc, "El empleado no existe en esta empresa");
    const Json &empleado = empleados.at(0);
    const Json previo =
        b.seleccionar(Query("fichajes").eq("id", fichajeId).eq("empresa_id", empresaId));
    if (!previo.empty()) return previo.at(0);

    if (empleado.value("fichado", Json()) != Json(true)) return Json();

    Json fila = Json::object();
    fila["id"] = fichajeId;
    fila["empresa_id"] = empresaId;
    fila["empleado_id"] = empleadoId;
    fila["empleado_nombre"] = nombre ? Json(*nombre) : empleado.value("nombre", Json());
    fila["tipo"] = "salida";
    fila["entrada"] = empleado.value("fichado_desde", Json());
    fila["salida"] = salida;
    b.insertar("fichajes", fila, false);

    b.actualizar(Query("empleados").eq("id", empleadoId).eq("empresa_id", empresaId),
                 Json{{"fichado", false}, {"fichado_desde", nullptr}}, false);
    return b.seleccionar(Query("fichajes").eq("id", fichajeId)).at(0);
}

}  // namespace

void registrarRpcsFichajes(SqliteBackend &backend) {
    backend.registrarRpc("registrar_salida_fichaje", registrarSalidaFichaje);
}

}  // namespace qx::sqlite

// The workshop's procedure, with the same contract as the hosted database's
// (backend/supabase/migrations/0047_listas_taller.sql):
//   editar_listas_taller(p_empresa_id, p_tabla, p_id, p_nota, p_fotos_anadir, p_foto_quitar)
//       in one step on the record's row (`reparaciones` or `pedidos_citas`, anything else
//       22023): appends p_nota to `notas` (after an empty line when there are notes),
//       removes from `fotos` every entry equal to p_foto_quitar, then appends
//       p_fotos_anadir (an array of texts, else 22023). Answers {notas, fotos} as stored,
//       or nothing when the record is not the company's.
// It runs inside the RPC's immediate transaction.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/uuid.h"

namespace qx::sqlite {

namespace {

Json editarListasTaller(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const std::string tabla = p.texto("p_tabla");
    if (tabla != "reparaciones" && tabla != "pedidos_citas")
        throw BackendError("22023", "Tabla no válida");
    const std::string id = p.uuid("p_id");
    const std::optional<std::string> nota = p.textoOpcional("p_nota");
    const std::optional<std::string> quitar = p.textoOpcional("p_foto_quitar");
    const Json &anadir = p.valor("p_fotos_anadir");
    if (!anadir.is_null() && !anadir.is_array())
        throw BackendError("22023", "Las fotos añadidas deben ser una lista");

    Query donde(tabla, "notas, fotos");
    donde.eq("id", id).eq("empresa_id", empresaId);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) return Json(nullptr);
    Json notas = filas.at(0).value("notas", Json());
    if (nota && !nota->empty()) {
        const bool vacias = !notas.is_string() || notas.get<std::string>().empty();
        notas = vacias ? *nota : notas.get<std::string>() + "\n\n" + *nota;
    }
    const Json guardadas = filas.at(0).value("fotos", Json());
    Json fotos = Json::array();
    if (guardadas.is_array())
        for (const Json &f : guardadas)
            if (!quitar || f != Json(*quitar)) fotos.push_back(f);
    if (anadir.is_array())
        for (const Json &f : anadir) fotos.push_back(f);

    Json valores = Json::object();
    valores["notas"] = notas;
    valores["fotos"] = fotos;
    b.actualizar(donde, valores, false);
    Json r = Json::object();
    r["notas"] = notas;
    r["fotos"] = fotos;
    return r;
}

}  // namespace

void registrarRpcsTaller(SqliteBackend &backend) {
    backend.registrarRpc("editar_listas_taller", editarListasTaller);
}

}  // namespace qx::sqlite

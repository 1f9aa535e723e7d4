// The numbering RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations/0002_numeracion.sql):
//   consumir_numero(p_empresa_id, p_tipo)  the company's next number under a code
//   consumir_numero_serie(p_serie_id)      a series' next number, which then advances

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_consulta.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/uuid.h"

namespace qx::sqlite {

namespace {

// The next value of a company's counter for one code; every call spends one value.
// The RPC's transaction is BEGIN IMMEDIATE, so two processes sharing the file take
// turns here and never read the same last value.
Json consumirNumero(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresa = p.uuid("p_empresa_id");
    const std::string tipo = p.texto("p_tipo");
    const Query donde = Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", tipo);

    const Json filas = b.seleccionar(Query(donde).orderBy("ultimo", false).limitTo(1));
    if (filas.empty()) {
        Json fila = {{"empresa_id", empresa}, {"tipo", tipo}, {"ultimo", 1}};
        const Columna *id = tablaOError(b.esquema(), "contadores").columna("id");
        if (id && id->tipo == TipoColumna::Uuid && !id->defecto) fila["id"] = nuevoUuid();
        marcarActualizado(b, "contadores", fila);
        b.insertar("contadores", fila, false);
        return 1;
    }
    const Json &ultimo = filas.at(0).at("ultimo");
    const long long siguiente = (ultimo.is_number_integer() ? ultimo.get<long long>() : 0) + 1;
    Json valores = {{"ultimo", siguiente}};
    marcarActualizado(b, "contadores", valores);
    b.actualizar(donde, valores, false);
    return siguiente;
}

// Hands out the series' next number as it stood before the call, and advances it.
Json consumirNumeroSerie(SqliteBackend &b, const Json &params, const std::string &) {
    const std::string serie = Parametros(params).uuid("p_serie_id");
    const Query donde = Query("series", "siguiente_numero").eq("id", serie);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) throw BackendError(codigos::lanzadoPorRpc, "Serie no encontrada");
    const Json &actual = filas.at(0).at("siguiente_numero");
    // A series without a next number starts at 1.
    const long long numero = actual.is_number_integer() ? actual.get<long long>() : 1;
    Json valores = {{"siguiente_numero", numero + 1}};
    marcarActualizado(b, "series", valores);
    b.actualizar(donde, valores, false);
    return numero;
}

}  // namespace

void registrarRpcsNumeracion(SqliteBackend &backend) {
    backend.registrarRpc("consumir_numero", consumirNumero);
    backend.registrarRpc("consumir_numero_serie", consumirNumeroSerie);
}

}  // namespace qx::sqlite

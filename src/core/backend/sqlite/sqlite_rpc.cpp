#include "core/backend/sqlite/sqlite_rpc.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_consulta.h"
#include "core/platform/clock.h"
#include "core/util/uuid.h"

namespace qx::sqlite {

namespace {

const Json &parametro(const Json &params, const char *nombre) {
    static const Json nulo;
    if (!params.is_object()) return nulo;
    auto it = params.find(nombre);
    return it == params.end() ? nulo : *it;
}

std::string parametroUuid(const Json &params, const char *nombre) {
    const Json &v = parametro(params, nombre);
    if (v.is_null())
        throw BackendError(codigos::noNulo, std::string("Falta el parámetro ") + nombre);
    Columna c;
    c.nombre = nombre;
    c.tipoPg = "uuid";
    c.tipo = TipoColumna::Uuid;
    return std::get<std::string>(codificar(c, v));
}

std::string parametroTexto(const Json &params, const char *nombre) {
    const Json &v = parametro(params, nombre);
    if (v.is_null())
        throw BackendError(codigos::noNulo, std::string("Falta el parámetro ") + nombre);
    if (!v.is_string())
        throw BackendError(codigos::valorInvalido, std::string("invalid input syntax for type text: ") + v.dump(),
                           std::string("parámetro ") + nombre);
    return v.get<std::string>();
}

// The row's "updated_at", when the table keeps one, follows every change made here.
void marcarActualizado(const SqliteBackend &b, const std::string &tabla, Json &valores) {
    const Tabla *t = b.esquema().tabla(tabla);
    const Columna *c = t ? t->columna("updated_at") : nullptr;
    if (c && c->tipo == TipoColumna::Instante)
        valores["updated_at"] = Clock::actual().now().toString(Qt::ISODateWithMs).toStdString();
}

// The next value of a company's counter for one code; every call spends one value.
// The RPC's transaction is BEGIN IMMEDIATE, so two processes sharing the file take
// turns here and never read the same last value.
Json consumirNumero(SqliteBackend &b, const Json &params, const std::string &) {
    const std::string empresa = parametroUuid(params, "p_empresa_id");
    const std::string tipo = parametroTexto(params, "p_tipo");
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
    const std::string serie = parametroUuid(params, "p_serie_id");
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

void registrarRpcsVerifactu(SqliteBackend &backend);  // sqlite_rpc_verifactu.cpp
void registrarRpcsCaja(SqliteBackend &backend);      // sqlite_rpc_caja.cpp
void registrarRpcsCocina(SqliteBackend &backend);    // sqlite_rpc_cocina.cpp

void registrarRpcsIncorporadas(SqliteBackend &backend) {
    registrarRpcsVerifactu(backend);
    registrarRpcsCaja(backend);
    registrarRpcsCocina(backend);
    backend.registrarRpc("consumir_numero", consumirNumero);
    backend.registrarRpc("consumir_numero_serie", consumirNumeroSerie);
}

}  // namespace qx::sqlite

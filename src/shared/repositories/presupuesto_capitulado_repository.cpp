#include "shared/repositories/presupuesto_capitulado_repository.h"

#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"
#include "shared/services/write_verifier.h"

namespace qx {

QCoro::Task<std::string> PresupuestoCapituladoRepository::crear() {
    Query cuenta = Query("presupuestos_capitulados", "id").eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(cuenta));
    const std::string id = nuevoUuid();
    const std::string ahora = fechaIsoUtc(momentoActual());
    Json fila = Json::object();
    fila["id"] = id;
    fila["empresa_id"] = empresaId_;
    fila["numero"] = std::int64_t(filas.size()) + 1;
    fila["titulo"] = "";
    fila["fecha"] = ahora;
    fila["created_at"] = ahora;
    fila["estado"] = "borrador";
    fila["capitulos"] = Json::array();
    Backend *b = &backend_;
    WriteVerifier::Escritura escribir = [b, fila]() -> QCoro::Task<void> {
        UpsertOptions o;
        o.ignoreDuplicates = true;
        Json copia = fila;
        co_await b->upsert("presupuestos_capitulados", std::move(copia), o);
    };
    const Query leer =
        Query("presupuestos_capitulados", "id").eq("id", id).eq("empresa_id", empresaId_);
    WriteVerifier::Verificacion verificar = [b, leer]() -> QCoro::Task<bool> {
        Query q = leer;
        const Json r = co_await b->select(std::move(q));
        co_return !r.empty();
    };
    co_await WriteVerifier::ejecutar(backend_, "gestion", empresaId_, "presupuestos_capitulados",
                                     id, std::move(escribir), std::move(verificar));
    co_return id;
}

}  // namespace qx

#include "shared/repositories/presupuesto_capitulado_repository.h"

#include "core/util/fechas.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/services/write_verifier.h"

namespace qx {

namespace {

constexpr const char *kModulo = "gestion";

// Inserts `fila`; a row with its id already there counts as written when `propia` (the
// same id under the same company) finds it, and is the insert's failure otherwise.
QCoro::Task<void> insertarUnaVez(Backend &b, Json fila, Query propia) {
    std::exception_ptr duplicado;
    try {
        co_await b.insert(PresupuestoCapituladoRepository::tabla, std::move(fila));
    } catch (const BackendError &e) {
        if (e.code() != codigos::unico) throw;
        duplicado = std::current_exception();
    }
    if (!duplicado) co_return;
    const Json ya = co_await b.select(std::move(propia));
    if (ya.empty()) std::rethrow_exception(duplicado);
}

}  // namespace

Query PresupuestoCapituladoRepository::deLaEmpresa(const std::string &columnas) const {
    return Query(tabla, columnas).eq("empresa_id", empresaId_);
}

QCoro::Task<std::int64_t> PresupuestoCapituladoRepository::siguienteNumero(const std::string &id) {
    // Keyed by the budget's id: a call repeated after a lost answer gets the same number.
    std::string nombre = "consumir_numero_presupuesto";
    Json params = {{"p_empresa_id", empresaId_}, {"p_clave", id}};
    const Json r = co_await backend_.rpc(std::move(nombre), std::move(params));
    co_return numeroDeRespuesta(r);
}

QCoro::Task<PresupuestoCapitulado> PresupuestoCapituladoRepository::crear() {
    // A named value: a temporary argument of a coroutine inside co_await is destroyed twice
    // by this compiler.
    PresupuestoCapitulado vacio;
    co_return co_await crearCon(std::move(vacio));
}

QCoro::Task<PresupuestoCapitulado>
PresupuestoCapituladoRepository::crearCon(PresupuestoCapitulado contenido) {
    PresupuestoCapitulado p;
    p.titulo = std::move(contenido.titulo);
    p.clienteId = std::move(contenido.clienteId);
    p.clienteNombre = std::move(contenido.clienteNombre);
    p.notas = std::move(contenido.notas);
    p.capitulos = std::move(contenido.capitulos);
    p.id = nuevoUuid();
    p.numero = co_await siguienteNumero(p.id);
    p.fecha = momentoActual();
    p.createdAt = p.fecha;
    p.estado = "borrador";

    Backend *b = &backend_;
    const Json fila = p.toRow(empresaId_);
    const Query propia = deLaEmpresa("id").eq("id", p.id).limitTo(1);
    WriteVerifier::Escritura escribir = [b, fila, propia]() -> QCoro::Task<void> {
        co_await insertarUnaVez(*b, fila, propia);
    };
    WriteVerifier::Verificacion verificar = [b, propia]() -> QCoro::Task<bool> {
        const Json r = co_await b->select(Query(propia));
        co_return !r.empty();
    };
    co_await WriteVerifier::ejecutar(backend_, kModulo, empresaId_, tabla, p.id,
                                     std::move(escribir), std::move(verificar));
    co_return p;
}

QCoro::Task<void> PresupuestoCapituladoRepository::guardar(PresupuestoCapitulado presupuesto) {
    Backend *b = &backend_;
    const std::string id = presupuesto.id;
    const Json fila = presupuesto.toRow(empresaId_);
    const Query propia = deLaEmpresa("id, estado").eq("id", id);
    // An upsert on the id limited to the company: update its row; when it has none,
    // insert one. An insert that meets the id under another company is refused for good.
    WriteVerifier::Escritura escribir = [b, fila, propia]() -> QCoro::Task<void> {
        Json valores = fila;
        valores.erase("id");
        const Json hecho = co_await b->update(Query(propia), valores, Returning::Representation);
        if (!hecho.empty()) co_return;
        try {
            co_await insertarUnaVez(*b, fila, Query(propia).limitTo(1));
        } catch (const BackendError &e) {
            if (e.code() != codigos::unico) throw;
            throw EscrituraRechazada(std::make_exception_ptr(BackendError(
                codigos::unico, "Ya existe un presupuesto con ese identificador en otra empresa")));
        }
    };
    const std::string estado = presupuesto.estado;
    WriteVerifier::Verificacion verificar = [b, propia, estado]() -> QCoro::Task<bool> {
        const Json r = co_await b->select(Query(propia).limitTo(1));
        co_return !r.empty() && r.at(0).value("estado", Json()) == Json(estado);
    };
    co_await WriteVerifier::ejecutar(backend_, kModulo, empresaId_, tabla, id, std::move(escribir),
                                     std::move(verificar));
}

QCoro::Task<std::optional<PresupuestoCapitulado>>
PresupuestoCapituladoRepository::cargar(std::string id) {
    const Json filas = co_await backend_.select(deLaEmpresa("*").eq("id", id).limitTo(1));
    if (filas.empty()) co_return std::nullopt;
    co_return PresupuestoCapitulado::fromSupabase(id, filas.at(0));
}

QCoro::Task<void> PresupuestoCapituladoRepository::borrar(std::string id) {
    co_await backend_.remove(deLaEmpresa("*").eq("id", std::move(id)));
}

QCoro::Task<std::vector<PresupuestoCapitulado>>
PresupuestoCapituladoRepository::listar(QDateTime desde, QDateTime hasta) {
    Query q = deLaEmpresa("*");
    if (desde.isValid()) q.gte("fecha", fechaIsoUtc(desde));
    if (hasta.isValid()) q.lt("fecha", fechaIsoUtc(hasta));
    q.orderBy("fecha", false);
    const Json filas = co_await backend_.select(std::move(q));
    co_return PresupuestoCapitulado::fromRows(filas);
}

QCoro::Task<std::optional<QDateTime>> PresupuestoCapituladoRepository::fechaMasAntigua() {
    const Json filas = co_await backend_.select(
        deLaEmpresa("fecha").gte("fecha", "1900-01-01T00:00:00.000Z").orderBy("fecha").limitTo(1));
    if (filas.empty()) co_return std::nullopt;
    const Json &f = filas.at(0).at("fecha");
    if (!f.is_string()) co_return std::nullopt;
    const auto leida = leerFechaIso(f.get_ref<const std::string &>());
    if (!leida) co_return std::nullopt;
    co_return enHoraLocal(*leida);
}

}  // namespace qx

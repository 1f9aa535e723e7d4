#include "shared/repositories/presupuesto_capitulado_repository.h"

#include "core/util/fechas.h"
#include "core/util/hilo_de_trabajo.h"
#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/services/write_verifier.h"

#include <QCoro/QCoroFuture>

#include <memory>

namespace qx {

namespace {

constexpr const char *kModulo = "gestion";

// Items from which a budget's row is built on a thread of its own rather than the
// window's: a few milliseconds of work.
constexpr std::size_t kPartidasEnElHilo = 2000;

std::size_t partidasDe(const PresupuestoCapitulado &p) {
    std::size_t partidas = 0;
    for (const Capitulo &c : p.capitulos) partidas += c.partidas.size();
    return partidas;
}

// The row of `p`: built off the window's thread when the budget is large.
QCoro::Task<Json> filaDe(const PresupuestoCapitulado &p, const std::string &empresaId) {
    if (partidasDe(p) < kPartidasEnElHilo) co_return p.toRow(empresaId);
    Json fila;
    std::exception_ptr fallo;
    {
        const auto hilo = arrancarHilo([&] { fila = p.toRow(empresaId); }, fallo);
        co_await hilo.fin;
    }
    if (fallo) std::rethrow_exception(fallo);
    // Moved by hand: this compiler hands a named local to co_return as a copy, which for a
    // large row is the very work this function keeps off the window's thread.
    co_return std::move(fila);
}

// A budget with an amount that is not a finite number is refused before anything is
// written: no store keeps it, and every attempt would fail the same way.
void revisarImportes(const PresupuestoCapitulado &p) {
    if (const auto motivo = p.importeNoFinito())
        throw std::runtime_error(*motivo + ": no se ha guardado nada.");
}

}  // namespace

Query PresupuestoCapituladoRepository::deLaEmpresa(const std::string &columnas) const {
    return Query(tabla, columnas).eq("empresa_id", empresaId_);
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
    p.fecha = momentoActual();
    p.createdAt = p.fecha;
    p.estado = "borrador";
    p.version = "";  // stored without a version: the first save is made over none

    revisarImportes(p);
    // Numbered and stored by the backend in one transaction, keyed by the budget's id: a
    // failed write takes no number, and a call repeated after a lost answer finds the
    // budget the first one stored. Each attempt builds its own row (off the window's
    // thread when large) and hands it over: no copy of a large row is kept meanwhile.
    Backend *b = &backend_;
    const auto presupuesto = std::make_shared<PresupuestoCapitulado>(std::move(p));
    const std::string empresa = empresaId_;
    const Query propia = deLaEmpresa("id, numero").eq("id", presupuesto->id).limitTo(1);
    auto numero = std::make_shared<std::int64_t>(0);
    const bool grande = partidasDe(*presupuesto) >= kPartidasEnElHilo;
    WriteVerifier::Escritura escribir = [b, presupuesto, empresa, numero,
                                         grande]() -> QCoro::Task<void> {
        Json fila = co_await filaDe(*presupuesto, empresa);
        fila.erase("numero");
        Json params = Json::object();
        params["p_empresa_id"] = empresa;
        params["p_presupuesto"] = std::move(fila);
        Json r = co_await b->rpc("crear_presupuesto_capitulado", std::move(params));
        *numero = leerEntero(r, "numero", std::int64_t(0));
        // The answer is the whole row: a large one is let go off the window's thread.
        if (grande) co_await soltarAparte(std::move(r));
    };
    WriteVerifier::Verificacion verificar = [b, propia, numero]() -> QCoro::Task<bool> {
        const Json r = co_await b->select(Query(propia));
        if (r.empty()) co_return false;
        *numero = leerEntero(r.at(0), "numero", std::int64_t(0));
        co_return true;
    };
    co_await WriteVerifier::ejecutar(backend_, kModulo, empresaId_, tabla, presupuesto->id,
                                     std::move(escribir), std::move(verificar));
    // The attempts are over: the budget goes back to the caller without a copy.
    PresupuestoCapitulado creado = std::move(*presupuesto);
    creado.numero = *numero;
    co_return std::move(creado);  // not copied (see filaDe)
}

PresupuestoDesfasado::PresupuestoDesfasado()
    : std::runtime_error(
          "El presupuesto se ha cambiado en otro dispositivo después de abrirlo: no se ha "
          "guardado esta copia") {}

QCoro::Task<std::string>
PresupuestoCapituladoRepository::guardar(PresupuestoCapitulado presupuesto) {
    std::optional<std::string> base = presupuesto.version;
    auto compartido = std::make_shared<const PresupuestoCapitulado>(std::move(presupuesto));
    // Named values: a temporary argument of a coroutine inside co_await is destroyed twice
    // by this compiler.
    auto guardado = guardar(std::move(compartido), std::move(base));
    co_return co_await std::move(guardado);
}

QCoro::Task<std::string>
PresupuestoCapituladoRepository::guardar(std::shared_ptr<const PresupuestoCapitulado> copia,
                                         std::optional<std::string> base) {
    revisarImportes(*copia);
    Backend *b = &backend_;
    const std::string id = copia->id;
    const std::string nueva = nuevoUuid();
    const std::string empresa = empresaId_;
    const Query propia = deLaEmpresa("id, version").eq("id", id);
    const bool grande = partidasDe(*copia) >= kPartidasEnElHilo;
    auto rechazado = std::make_shared<bool>(false);
    // Stored by the backend in one transaction (off the window's thread where it can),
    // only over the version the copy was read from: a save from an older copy (another
    // device stored after it was read), or one that takes back an item stored as
    // invoiced, changes nothing and is refused. A row stored by this very save (an answer
    // lost) counts as written; a missing row is created again; an id under another
    // company is refused. Each attempt builds its own row and hands it over.
    WriteVerifier::Escritura escribir = [b, copia, empresa, base, nueva,
                                         rechazado]() -> QCoro::Task<void> {
        Json fila = co_await filaDe(*copia, empresa);
        fila["version"] = nueva;
        // The row goes in last: an object keeps its members in a list, which copies them
        // all (the row too) when it grows.
        Json params = Json::object();
        params["p_empresa_id"] = empresa;
        params["p_version_base"] = base ? Json(*base) : Json();
        params["p_presupuesto"] = std::move(fila);
        Json r;
        try {
            r = co_await b->rpc("guardar_presupuesto_capitulado", std::move(params));
        } catch (const BackendError &e) {
            if (e.code() != codigos::unico) throw;
            throw EscrituraRechazada(std::make_exception_ptr(BackendError(
                codigos::unico, "Ya existe un presupuesto con ese identificador en otra empresa")));
        }
        if (r.is_object() && r.value("guardado", Json()) == Json(true)) co_return;
        *rechazado = true;
        throw EscrituraRechazada(std::make_exception_ptr(PresupuestoDesfasado()));
    };
    // Looked for by its new version too: the embedded engine then finds the row in an
    // index of those three columns, without reading the row's chapters.
    WriteVerifier::Verificacion verificar = [b, propia, nueva]() -> QCoro::Task<bool> {
        const Json r = co_await b->select(Query(propia).eq("version", nueva).limitTo(1));
        co_return !r.empty() && r.at(0).value("version", Json()) == Json(nueva);
    };
    try {
        co_await WriteVerifier::ejecutar(backend_, kModulo, empresaId_, tabla, id,
                                         std::move(escribir), std::move(verificar));
    } catch (const EscrituraRechazada &) {
        if (*rechazado) throw PresupuestoDesfasado();
        throw;
    }
    // The budget of thousands of items is let go off the window's thread too (when this
    // was its last holder).
    if (grande) co_await soltarAparte(std::move(copia));
    co_return nueva;
}

QCoro::Task<std::optional<PresupuestoCapitulado>>
PresupuestoCapituladoRepository::cargar(std::string id) {
    const Json filas = co_await backend_.select(deLaEmpresa("*").eq("id", id).limitTo(1));
    if (filas.empty()) co_return std::nullopt;
    co_return PresupuestoCapitulado::fromRow(filas.at(0));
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

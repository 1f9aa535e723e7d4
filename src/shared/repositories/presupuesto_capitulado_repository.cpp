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
#include <set>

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
    co_return fila;
}

// Lets go of `valor` on a thread of its own: the memory of a large row takes a while to
// free.
QCoro::Task<void> soltarAparte(Json valor) {
    std::exception_ptr fallo;
    const auto hilo = arrancarHilo([&valor] { valor = Json(); }, fallo);
    co_await hilo.fin;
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
    co_return creado;
}

namespace {

// The ids of the invoiced items of a stored `capitulos` value.
std::set<std::string> facturadasDe(const Json &capitulos) {
    std::set<std::string> r;
    if (!capitulos.is_array()) return r;
    for (const Json &c : capitulos) {
        if (!c.is_object() || !c.contains("partidas") || !c["partidas"].is_array()) continue;
        for (const Json &p : c["partidas"])
            if (p.is_object() && p.value("facturada", Json(false)) == Json(true) &&
                p.contains("id") && p["id"].is_string())
                r.insert(p["id"].get<std::string>());
    }
    return r;
}

// True when `p` holds an item with one of these ids that is not invoiced.
bool desmarca(const PresupuestoCapitulado &p, const std::set<std::string> &facturadas) {
    for (const Capitulo &c : p.capitulos)
        for (const Partida &partida : c.partidas)
            if (!partida.facturada && facturadas.count(partida.id)) return true;
    return false;
}

}  // namespace

PresupuestoDesfasado::PresupuestoDesfasado()
    : std::runtime_error(
          "El presupuesto se ha cambiado en otro dispositivo después de abrirlo: no se ha "
          "guardado esta copia") {}

QCoro::Task<std::string>
PresupuestoCapituladoRepository::guardar(PresupuestoCapitulado presupuesto) {
    revisarImportes(presupuesto);
    Backend *b = &backend_;
    const std::string id = presupuesto.id;
    const std::optional<std::string> base = presupuesto.version;
    const std::string nueva = nuevoUuid();
    Json fila = co_await filaDe(presupuesto, empresaId_);
    fila["version"] = nueva;
    const Query propia = deLaEmpresa("id, version").eq("id", id);
    const Query guardada = deLaEmpresa("version, capitulos").eq("id", id).limitTo(1);
    auto rechazado = std::make_shared<bool>(false);
    // Stored only over the version the copy was read from: the update filters on it, so
    // a save from an older copy (another device stored after it was read) changes
    // nothing and is refused. A row stored by this very save (an answer lost) counts as
    // written; a missing row is created again; an id under another company is refused.
    WriteVerifier::Escritura escribir = [b, fila, propia, guardada, base, nueva, presupuesto,
                                         rechazado]() -> QCoro::Task<void> {
        const Json ahora = co_await b->select(Query(guardada));
        if (!ahora.empty()) {
            const std::string version = leerTexto(ahora.at(0), "version").value_or("");
            if (version == nueva) co_return;
            if ((base && version != *base) ||
                desmarca(presupuesto, facturadasDe(ahora.at(0).value("capitulos", Json())))) {
                *rechazado = true;
                throw EscrituraRechazada(std::make_exception_ptr(PresupuestoDesfasado()));
            }
        }
        Json valores = fila;
        valores.erase("id");
        Query donde(propia);
        if (base && base->empty())
            donde.is("version", nullptr);
        else if (base)
            donde.eq("version", *base);
        const Json hecho = co_await b->update(std::move(donde), valores, Returning::Representation);
        if (!hecho.empty()) co_return;
        const Json luego = co_await b->select(Query(propia).limitTo(1));
        if (!luego.empty()) {
            if (leerTexto(luego.at(0), "version").value_or("") == nueva) co_return;
            *rechazado = true;
            throw EscrituraRechazada(std::make_exception_ptr(PresupuestoDesfasado()));
        }
        try {
            co_await insertarUnaVez(*b, fila, Query(propia).limitTo(1));
        } catch (const BackendError &e) {
            if (e.code() != codigos::unico) throw;
            throw EscrituraRechazada(std::make_exception_ptr(BackendError(
                codigos::unico, "Ya existe un presupuesto con ese identificador en otra empresa")));
        }
    };
    WriteVerifier::Verificacion verificar = [b, propia, nueva]() -> QCoro::Task<bool> {
        const Json r = co_await b->select(Query(propia).limitTo(1));
        co_return !r.empty() && r.at(0).value("version", Json()) == Json(nueva);
    };
    try {
        co_await WriteVerifier::ejecutar(backend_, kModulo, empresaId_, tabla, id,
                                         std::move(escribir), std::move(verificar));
    } catch (const EscrituraRechazada &) {
        if (*rechazado) throw PresupuestoDesfasado();
        throw;
    }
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

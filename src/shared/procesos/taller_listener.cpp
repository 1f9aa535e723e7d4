/*
 * Takes workshop records from a realtime channel to paper. Channel callbacks and the catch-up read
 * feed one queue, which a single procesarTaller coroutine drains from the head, retrying a failed
 * job before it touches the next. Everything works on one Estado held by shared_ptr, so suspended
 * coroutines survive the listener and stop when they find parado set. A lost connection goes
 * through fueraDeLinea, which schedules renovarCanal; a new channel raises generacion, so late
 * status signals of the old one are dropped. Nothing here locks, so calls must come from one
 * thread.
 */
#include "shared/procesos/taller_listener.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/json_lectura.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "shared/repositories/taller_repository.h"
#include "shared/services/log_service.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace qx {

namespace {

// The worker runs on a copy of the job, so aviso and registrado, which must last between attempts,
// are written to the queue's head instead.
struct TrabajoTaller {
    bool reparacion = true;
    std::string id;
    bool reimpresion = false;
    QString aviso;
    bool registrado = false;  // its first failure is in logs_errores
    long long numero = 0;     // arrival order, tells two reprints of one record apart
};

const char *tablaDe(bool reparacion) { return reparacion ? "reparaciones" : "pedidos_citas"; }

// The text of a row's id: texts as they are, numbers by their JSON form; "" when none.
std::string idDeFilaTaller(const Json &fila) {
    if (!fila.is_object()) return {};
    const auto it = fila.find("id");
    if (it == fila.end() || it->is_null()) return {};
    // dump() would put quotes around a text, hence the separate branch for strings.
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Doubles the wait for each attempt after the first: from 2000 ms with a 60000 ms ceiling, attempt
// 5 waits 32000, and attempt 6 reaches 64000 and is cut to 60000. The loop stops at the ceiling,
// so a high attempt count cannot overflow.
std::chrono::milliseconds esperaCreciente(std::chrono::milliseconds inicial,
                                          std::chrono::milliseconds maxima, int intentos) {
    auto espera = inicial;
    for (int i = 1; i < intentos && espera < maxima; ++i) espera *= 2;
    return std::min(espera, maxima);
}

}  // namespace

struct TallerListener::Estado {
    // Members are initialised in declaration order: repo reads empresa before empresaId moves from
    // it, so repo must stay declared first.
    Estado(Backend &b, TallerTicketPrinter::Entorno impresion, TenantConfig c, std::string empresa,
           Opciones o)
        : backend(b), repo(b, empresa), printer(std::move(impresion)), config(std::move(c)),
          empresaId(std::move(empresa)), op(o) {}

    // Set to null by the destructor; coroutines that outlive the listener then publish nothing.
    TallerListener *dueno = nullptr;
    // A reference, so the backend must outlive the coroutines still running after the listener is
    // gone.
    Backend &backend;
    TallerRepository repo;
    TallerTicketPrinter printer;
    TenantConfig config;
    std::string empresaId;
    Opciones op;

    std::shared_ptr<RealtimeChannel> canal;
    int generacion = 0;  // of the channel: signals of an older one are ignored
    bool parado = false;
    // Cut when the listener stops: a retry or renewal waiting ends with it.
    CorteEspera finEsperas;
    bool trabajando = false;
    bool enLinea = false;
    bool baseLeida = false;  // the latest records at the first subscription are known
    bool renovacionPendiente = false;
    int intentosRenovacion = 0;
    QString avisoConexion;
    std::deque<TrabajoTaller> cola;
    long long siguiente = 0;
    std::set<std::string> vistos;  // printed, or there before the station listened
    // Holds the same ids as vistos in order of arrival, to know which one to forget; the two must
    // change together.
    std::deque<std::string> ordenVistos;
    // Times of the accepted reprints by record id, oldest in front.
    std::map<std::string, std::deque<QDateTime>> reimpresiones;
    std::map<long long, QString> fallidos;  // job number -> notice

    // Rebuilds the list from nothing: the connection notice first, then the failed jobs in queue
    // order, with equal texts shown once.
    void publicar() {
        if (!dueno) return;
        QStringList l;
        if (!avisoConexion.isEmpty()) l << avisoConexion;
        for (const auto &t : cola)
            if (auto it = fallidos.find(t.numero); it != fallidos.end() && !l.contains(it->second))
                l << it->second;
        dueno->avisos = l;
    }

    // True when the id was not known yet (and is now).
    bool recordar(const std::string &id) {
        if (!vistos.insert(id).second) return false;
        ordenVistos.push_back(id);
        // The limit is at least 1 even when memoria is 0, otherwise the id just added would be
        // forgotten at once.
        while (ordenVistos.size() > std::max<std::size_t>(1, op.memoria)) {
            vistos.erase(ordenVistos.front());
            ordenVistos.pop_front();
        }
        return true;
    }

    void registrar(bool error, std::string operacion, std::string tabla, std::string id,
                   std::string mensaje, std::string detalle) {
        // Must come before the entry below, which moves these strings away.
        qCWarning(lcTaller, "[TallerListener] %s %s: %s", mensaje.c_str(), id.c_str(),
                  detalle.c_str());
        EntradaLog e{"taller",           std::move(detalle),   empresaId,
                     std::move(mensaje), std::move(operacion), std::move(id),
                     std::move(tabla)};
        // Not awaited, so a slow log write does not hold up printing.
        sinEsperar(error ? LogService::error(backend, std::move(e))
                         : LogService::warning(backend, std::move(e)));
    }
};

namespace {

using EstadoTaller = std::shared_ptr<TallerListener::Estado>;

QCoro::Task<void> procesarTaller(EstadoTaller e);

void encolarTaller(const EstadoTaller &e, bool reparacion, std::string id, bool reimpresion) {
    if (e->parado) return;
    e->cola.push_back(
        TrabajoTaller{reparacion, std::move(id), reimpresion, {}, false, ++e->siguiente});
    // A worker already running will find the new job when its loop looks at the queue again; a
    // second one would break the one-ticket-at-a-time order.
    if (!e->trabajando) sinEsperar(procesarTaller(e));
}

// A new row from the feed, or a record found on catching up: printed once.
void nuevoRegistro(const EstadoTaller &e, bool reparacion, const std::string &id) {
    if (e->parado || id.empty()) return;
    // The id is noted on queuing, not on printing, so the catch-up read does not queue again a
    // ticket still waiting for the printer.
    if (!e->recordar(id)) return;
    encolarTaller(e, reparacion, id, false);
}

// A reprint request. Only its kind and id are taken; the record is read again.
void pedirReimpresion(const EstadoTaller &e, const Json &carga) {
    if (e->parado || !carga.is_object()) return;
    const auto tipo = carga.find("tipo");
    const auto data = carga.find("data");
    if (tipo == carga.end() || data == carga.end() || !tipo->is_string() || !data->is_object())
        return;
    const std::string t = tipo->get<std::string>();
    if (t != "reparacion" && t != "pedido") return;
    const bool reparacion = t == "reparacion";
    const std::string id = idDeFilaTaller(*data);
    if (id.empty()) {
        e->registrar(false, "reimprimir_taller", tablaDe(reparacion), "",
                     "Reimpresión sin id de registro: no se imprime nada", "");
        return;
    }
    const QDateTime ahora = Clock::actual().now();
    auto &marcas = e->reimpresiones[id];
    // Sliding window: with a limit of 3 in 10 minutes, requests at minutes 0, 2 and 4 pass and one
    // at minute 9 is refused. At minute 10 the first mark expires and a request passes again.
    // Refused requests leave no mark, so they do not lengthen the block.
    while (!marcas.empty() && marcas.front().msecsTo(ahora) >= e->op.ventanaReimpresion.count())
        marcas.pop_front();
    if (int(marcas.size()) >= e->op.reimpresionesMaximas) {
        e->registrar(false, "reimprimir_taller", tablaDe(reparacion), id,
                     "Demasiadas reimpresiones seguidas del mismo registro: se ignora",
                     std::to_string(marcas.size()) + " en la ventana");
        return;
    }
    marcas.push_back(ahora);
    // Goes round recordar, so a record already printed can be printed again.
    encolarTaller(e, reparacion, id, true);
}

// The queue can be emptied while a job is suspended, so code that resumes checks by number that
// the head is still its own before touching it.
bool enCabezaTaller(const TallerListener::Estado &e, long long numero) {
    return !e.cola.empty() && e.cola.front().numero == numero;
}

// The notice is dropped even when the job has already left the queue.
void quitarCabeza(TallerListener::Estado &e, long long numero) {
    if (enCabezaTaller(e, numero)) e.cola.pop_front();
    e.fallidos.erase(numero);
    e.publicar();
}

// Reads the record again and prints it. False: there is no such record of this company.
QCoro::Task<bool> imprimirTrabajo(EstadoTaller e, TrabajoTaller t) {
    ResultadoImpresion r;
    if (t.reparacion) {
        const std::optional<Reparacion> rep = co_await e->repo.reparacion(t.id);
        if (!rep) co_return false;
        // Stored before printing, so that a failure can name the ticket by its number, or by the
        // customer's name when it has none.
        if (enCabezaTaller(*e, t.numero))
            e->cola.front().aviso = q(rep->numeroReparacion.value_or(rep->clienteNombre));
        r = co_await e->printer.imprimirReparacion(e->config, *rep);
    } else {
        const std::optional<PedidoCita> ped = co_await e->repo.pedidoCita(t.id);
        if (!ped) co_return false;
        if (enCabezaTaller(*e, t.numero))
            e->cola.front().aviso = q(ped->numeroPedido.value_or(ped->clienteNombre));
        r = co_await e->printer.imprimirPedido(e->config, *ped);
    }
    // A refusal is turned into an exception so that it takes the same retry path as an error
    // thrown by the printer.
    if (!r.impreso)
        throw std::runtime_error(r.aviso.isEmpty()
                                     ? std::string("la impresora no aceptó el trabajo")
                                     : r.aviso.toStdString());
    co_return true;
}

// One job, once. True when it is done with (printed, absent or unreadable).
QCoro::Task<bool> intentarTrabajo(EstadoTaller e, TrabajoTaller t) {
    const char *tabla = tablaDe(t.reparacion);
    std::string error;
    // An unreadable row would fail the same way on the next attempt, so its two handlers stand
    // before the general one and count the job as done. What reaches the later handlers is
    // retried.
    try {
        const bool existe = co_await imprimirTrabajo(e, t);
        if (!existe)
            e->registrar(false, "imprimir_ticket_taller", tabla, t.id,
                         "El registro no existe en esta empresa: no se imprime", "");
        co_return true;
    } catch (const ErrorTipo &x) {
        e->registrar(true, "imprimir_ticket_taller", tabla, t.id,
                     "El registro no se puede leer: no se imprime", x.what());
        co_return true;
    } catch (const Json::exception &x) {
        e->registrar(true, "imprimir_ticket_taller", tabla, t.id,
                     "El registro no se puede leer: no se imprime", x.what());
        co_return true;
    } catch (const std::exception &x) {
        error = x.what();
    } catch (...) {
        error = "error desconocido";
    }
    // The job was removed while it was suspended, so there is nothing left to retry or announce.
    if (!enCabezaTaller(*e, t.numero)) co_return true;
    TrabajoTaller &cabeza = e->cola.front();
    // The id stands in when the record could not even be read and no name was stored.
    const QString quien = cabeza.aviso.isEmpty() ? q(t.id) : cabeza.aviso;
    e->fallidos[t.numero] = QStringLiteral("Ticket de taller sin imprimir: ") + quien;
    e->publicar();
    // Later failures go to the local log alone, so a printer left off does not add a stored entry
    // per retry.
    if (!cabeza.registrado) {
        cabeza.registrado = true;
        e->registrar(true, "imprimir_ticket_taller", tabla, t.id,
                     "No se pudo imprimir el ticket de entrada; se reintenta", error);
    } else {
        qCWarning(lcTaller, "[TallerListener] Reintento fallido %s: %s", t.id.c_str(),
                  error.c_str());
    }
    co_return false;
}

QCoro::Task<void> procesarTaller(EstadoTaller e) {
    e->trabajando = true;
    int intentos = 0;
    while (!e->parado && !e->cola.empty()) {
        // Copied because the queue may be cleared during the attempt.
        const TrabajoTaller t = e->cola.front();
        const bool hecho = co_await intentarTrabajo(e, t);
        if (hecho) {
            quitarCabeza(*e, t.numero);
            // The next ticket starts again from the shortest wait.
            intentos = 0;
            continue;
        }
        ++intentos;
        // The failed job stays at the head, holding back those behind it to keep arrival order.
        // Stopping cuts this wait, and the loop condition then sees parado.
        co_await Clock::actual().esperar(
            esperaCreciente(e->op.esperaInicial, e->op.esperaMaxima, intentos), &e->finEsperas);
    }
    e->trabajando = false;
}

// The latest records of the company: at the first subscription they are only noted;
// after a reconnection those not seen yet were created meanwhile and are printed.
QCoro::Task<void> ponerseAlDiaTaller(EstadoTaller e) {
    for (const bool reparacion : {true, false}) {
        if (e->parado) co_return;
        std::vector<std::string> ids;
        try {
            ids = co_await e->repo.idsRecientes(reparacion, e->op.recientes);
        } catch (const std::exception &x) {
            qCWarning(lcTaller, "No se pudieron leer los últimos registros (%s): %s",
                      tablaDe(reparacion), x.what());
            // baseLeida keeps its value: if the first read fails, the next subscription again only
            // notes the records instead of printing old ones.
            co_return;
        }
        if (e->parado) co_return;
        // Oldest first, so they print in the order they came in.
        std::reverse(ids.begin(), ids.end());
        for (const std::string &id : ids) {
            if (e->baseLeida)
                nuevoRegistro(e, reparacion, id);
            else
                e->recordar(id);
        }
    }
    // Reached only after both tables were read, so neither is treated as known while the other is
    // not.
    e->baseLeida = true;
}

void fueraDeLinea(const EstadoTaller &e, const std::string &motivo);
void conectarCanal(const EstadoTaller &e);

QCoro::Task<void> quitarCanalTaller(EstadoTaller e, std::shared_ptr<RealtimeChannel> canal) {
    try {
        co_await e->backend.removeChannel(std::move(canal));
    } catch (const std::exception &x) {
        qCWarning(lcTaller, "No se pudo cerrar el canal del taller: %s", x.what());
    }
}

// After a wait, a channel that is still not subscribed is removed and made again.
QCoro::Task<void> renovarCanal(EstadoTaller e, std::chrono::milliseconds espera) {
    co_await Clock::actual().esperar(espera, &e->finEsperas);
    // Cleared before the checks, so a later drop can schedule another renewal.
    e->renovacionPendiente = false;
    if (e->parado) co_return;
    // The channel may have recovered by itself during the wait.
    if (e->canal && e->canal->status() == ChannelStatus::Subscribed) co_return;
    qCWarning(lcTaller, "El canal del taller no volvió: se suscribe de nuevo");
    ++e->generacion;  // what the old channel still says is not heard
    if (auto viejo = std::move(e->canal)) {
        e->canal.reset();
        // The old channel is removed before another of the same name is requested.
        co_await quitarCanalTaller(e, std::move(viejo));
        // The listener may have been stopped during the removal; going on would open a channel for
        // it.
        if (e->parado) co_return;
    }
    conectarCanal(e);
}

void programarRenovacion(const EstadoTaller &e) {
    // Several drop signals in a row share one pending renewal. With the default options,
    // successive renewals wait 10, 20, 40 and then 60 seconds, until a subscription resets the
    // count.
    if (e->renovacionPendiente || e->parado) return;
    e->renovacionPendiente = true;
    ++e->intentosRenovacion;
    sinEsperar(renovarCanal(
        e, esperaCreciente(e->op.esperaRenovacion, e->op.esperaMaxima, e->intentosRenovacion)));
}

void fueraDeLinea(const EstadoTaller &e, const std::string &motivo) {
    // True on going from online to offline, or on the first failure before any notice exists;
    // repeated failures are thus not logged again.
    const bool estaba = e->enLinea || e->avisoConexion.isEmpty();
    e->enLinea = false;
    e->avisoConexion = QStringLiteral(
        "Estación de taller sin conexión: los tickets de entrada nuevos se imprimirán al "
        "volver la conexión.");
    e->publicar();
    if (estaba)
        e->registrar(false, "escuchar_taller", "", "",
                     "La estación de taller perdió la suscripción a su canal", motivo);
    programarRenovacion(e);
}

void alSuscribirse(const EstadoTaller &e) {
    e->enLinea = true;
    e->intentosRenovacion = 0;
    e->avisoConexion.clear();
    e->publicar();
    // Runs after every subscription, the first included; baseLeida decides between noting and
    // printing.
    sinEsperar(ponerseAlDiaTaller(e));
}

QCoro::Task<void> suscribirTaller(EstadoTaller e, std::shared_ptr<RealtimeChannel> canal,
                                  int generacion) {
    try {
        co_await canal->subscribe();
    } catch (const std::exception &x) {
        // A failure of a channel already replaced must not mark the current one as offline.
        if (e->parado || generacion != e->generacion) co_return;
        fueraDeLinea(e, x.what());
    }
}

void conectarCanal(const EstadoTaller &e) {
    auto canal = e->backend.channel("taller_tickets_" + e->empresaId);
    const int generacion = ++e->generacion;
    // The state owns the channel and the channel keeps these callbacks; a shared_ptr in them would
    // form a cycle that keeps both alive.
    const std::weak_ptr<TallerListener::Estado> debil = e;
    for (const bool reparacion : {true, false}) {
        ChangeFilter filtro;
        filtro.table = tablaDe(reparacion);
        filtro.types = {ChangeType::Insert};
        filtro.column = "empresa_id";
        filtro.value = e->empresaId;
        canal->onPostgresChanges(filtro, [debil, reparacion](const RowChange &c) {
            if (auto e = debil.lock()) nuevoRegistro(e, reparacion, idDeFilaTaller(c.newRecord));
        });
    }
    canal->onBroadcast("reimprimir", [debil](const Json &carga) {
        if (auto e = debil.lock()) pedirReimpresion(e, carga);
    });
    // With the listener as context object, Qt drops this connection when the listener is
    // destroyed.
    QObject::connect(canal.get(), &RealtimeChannel::statusChanged, e->dueno,
                     [debil, generacion](ChannelStatus s) {
                         auto e = debil.lock();
                         if (!e || e->parado || generacion != e->generacion) return;
                         if (s == ChannelStatus::Subscribed)
                             alSuscribirse(e);
                         else if (s == ChannelStatus::Errored || s == ChannelStatus::Closed)
                             fueraDeLinea(e, "el canal quedó sin suscripción");
                     });
    e->canal = canal;
    // Started last, once the handlers are connected and the channel is stored, so an early result
    // finds both ready.
    sinEsperar(suscribirTaller(e, std::move(canal), generacion));
}

}  // namespace

TallerListener::TallerListener(Backend &backend, TallerTicketPrinter::Entorno impresion,
                               TenantConfig config, std::string empresaId, Opciones opciones)
    : e_(std::make_shared<Estado>(backend, std::move(impresion), std::move(config),
                                  std::move(empresaId), opciones)) {
    e_->dueno = this;
}

TallerListener::~TallerListener() {
    // The owner is cleared and parado set before the waits are cut, so a coroutine that resumes
    // neither publishes to a dying object nor goes on working.
    e_->dueno = nullptr;
    e_->parado = true;
    e_->finEsperas.cortar();
    e_->cola.clear();
    if (e_->canal) sinEsperar(quitarCanalTaller(e_, std::move(e_->canal)));
}

void TallerListener::iniciar() {
    // A second call while a channel is held does nothing.
    if (e_->empresaId.empty() || e_->canal || e_->parado) return;
    conectarCanal(e_);
}

QCoro::Task<void> TallerListener::detener() {
    // This copy keeps the state alive if the listener is destroyed while the channel is being
    // removed.
    EstadoTaller e = e_;
    e->parado = true;
    // With a worker running, the head may be at the printer and is kept: of 4 queued jobs 1
    // remains. Without a worker the whole queue goes.
    e->cola.erase(e->cola.begin() + (e->trabajando && !e->cola.empty() ? 1 : 0), e->cola.end());
    e->finEsperas.cortar();
    e->fallidos.clear();
    e->avisoConexion.clear();
    e->publicar();
    if (auto canal = std::move(e->canal)) {
        e->canal.reset();
        co_await quitarCanalTaller(e, std::move(canal));
    }
    e->vistos.clear();
    e->ordenVistos.clear();
    e->reimpresiones.clear();
}

bool TallerListener::enLinea() const { return e_->enLinea; }
// Tells that a channel is held, subscribed or not; enLinea tells whether it is subscribed.
bool TallerListener::escuchando() const { return bool(e_->canal); }
// Includes the ticket being printed, which leaves the queue only when done.
std::size_t TallerListener::enCola() const { return e_->cola.size(); }
std::size_t TallerListener::recordados() const { return e_->vistos.size(); }

}  // namespace qx

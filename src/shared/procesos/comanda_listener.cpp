/*
 * Keeps a workshop or kitchen station printing the rows that reach three tables. Channel events
 * and the catch-up read made on every subscription both end in encolar, which drops rows that are
 * not for this station or are already known and queues the rest. A single procesar loop then
 * prints one job at a time, marks its row as printed and remembers its key, retrying failures
 * after growing waits. All of it shares one Estado, which running coroutines keep alive after the
 * listener is gone; nothing locks it, so it must be used from one thread. Stopping is final:
 * iniciar does nothing afterwards.
 */
#include "shared/procesos/comanda_listener.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/json_lectura.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "shared/models/tpv.h"
#include "shared/repositories/cocina_repository.h"

#include <QPointer>

#include <algorithm>
#include <map>

namespace qx {

namespace {

enum class Tipo { Mesa, Pedido, Ticket };

// Also the first part of the job key, so two types must not share a text: a table and an order
// with the same id would be taken for one job.
const char *nombreTipo(Tipo t) {
    switch (t) {
    case Tipo::Mesa:
        return "mesa";
    case Tipo::Pedido:
        return "pedido";
    case Tipo::Ticket:
        return "ticket";
    }
    return "";
}

// A value as text: texts as they are, numbers by their JSON form; none when missing/null.
std::optional<std::string> comoTexto(const Json &fila, const char *clave) {
    const Json *v = buscarClave(fila, clave);
    if (!v || v->is_null()) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    // A version stored as the number 3 and one stored as the text "3" both give 3 here, and
    // therefore the same job key.
    return v->dump();
}

// Only a literal true counts as printed. A missing, null or non-boolean mark leaves the row to be
// printed.
bool impreso(const Json &fila) {
    const Json *v = buscarClave(fila, "impreso");
    return v && v->is_boolean() && v->get<bool>();
}

// `clave` is the list to read, "lineas" for tables and "items" for orders. A line without a
// quantity counts as 1 and one without a name gets empty text. A type error thrown here reaches
// procesar, which drops the job instead of retrying it.
std::vector<ComandaLinea> lineasComanda(const Json &fila, const char *clave) {
    std::vector<ComandaLinea> r;
    for (const Json &item : leerLista(fila, clave)) {
        const Json &l = comoObjeto(item, clave);
        ComandaLinea c;
        c.nombre = leerTexto(l, "nombre", "");
        c.cantidad = leerReal(l, "cantidad", 1);
        c.opciones = leerListaTextos(l, "opciones");
        c.observacion = leerTexto(l, "observacion");
        r.push_back(std::move(c));
    }
    return r;
}

std::vector<TicketComanderoLinea> lineasTicket(const Json &fila) {
    std::vector<TicketComanderoLinea> r;
    for (const Json &item : leerLista(fila, "lineas")) {
        const Json &l = comoObjeto(item, "lineas");
        TicketComanderoLinea c;
        c.nombre = leerTexto(l, "nombre", "");
        c.cantidad = leerReal(l, "cantidad", 1);
        // The line's own total is printed as stored, 0 when missing; it is not worked out from
        // price and quantity.
        c.total = leerReal(l, "total", 0);
        (void)leerReal(l, "precio");  // must be a number when present
        c.observacion = leerTexto(l, "observacion");
        c.opciones = leerListaTextos(l, "opciones");
        r.push_back(std::move(c));
    }
    return r;
}

// Carries a full copy of the row, because the printout happens after the event that brought it has
// ended.
struct Trabajo {
    Tipo tipo = Tipo::Mesa;
    std::string id;
    std::string clave;  // type, id and version: one printout per version
    Json fila;
    // Written when the job is queued, but shown only once an attempt has failed.
    QString aviso;
    bool impreso = false;  // the printer took it; only the mark is left
};

}  // namespace

struct ComandaListener::Estado {
    // `repo` is declared before `empresaId`, so it receives `empresa` before that string is moved
    // away. Members are initialised in declaration order, so swapping the two declarations would
    // break this.
    Estado(Backend &backend, ComandaPrinter::Entorno impresion, TenantConfig c,
           std::optional<std::string> disp, std::string empresa, Opciones o)
        : repo(backend, empresa), printer(std::move(impresion)), config(std::move(c)),
          dispositivoId(std::move(disp)), empresaId(std::move(empresa)), op(o) {}

    // Not owning. The listener's destructor sets it to null, and publicar checks it, since a
    // coroutine may still be running then.
    ComandaListener *dueno = nullptr;
    CocinaRepository repo;
    ComandaPrinter printer;
    TenantConfig config;
    std::optional<std::string> dispositivoId;
    std::string empresaId;
    Opciones op;

    std::shared_ptr<RealtimeChannel> canal;
    // Goes from false to true once and is never reset. Coroutines test it again after their waits.
    bool parado = false;
    // Cut when the listener stops: a retry waiting ends with it.
    CorteEspera finEsperas;
    // True while a procesar loop runs. The head of the queue is then that loop's job and others
    // must leave it in place.
    bool trabajando = false;
    std::deque<Trabajo> cola;
    // Keys already dealt with, for quick lookup; ordenImpresos holds the same keys by age so that
    // the oldest can be forgotten first. The two must change together.
    std::set<std::string> impresos;
    std::deque<std::string> ordenImpresos;
    std::map<std::string, QString> fallidos;  // clave -> notice
    QString avisoConfig;
    // Limits the warning in encolar to one per listener instead of one per row.
    bool avisadoSinDispositivo = false;

    // Rebuilds the whole list: the configuration notice first, then the failed jobs still queued,
    // in queue order. Equal texts are shown once, and a failure whose job has left the queue no
    // longer appears.
    void publicar() {
        if (!dueno) return;
        QStringList l;
        if (!avisoConfig.isEmpty()) l << avisoConfig;
        for (const auto &t : cola)
            if (auto it = fallidos.find(t.clave); it != fallidos.end() && !l.contains(it->second))
                l << it->second;
        dueno->avisos = l;
    }

    // With a memory of 2, remembering a, b and c leaves b and c. A memory of 0 is treated as 1, so
    // the latest key is always kept.
    void recordar(const std::string &clave) {
        if (!impresos.insert(clave).second) return;
        ordenImpresos.push_back(clave);
        while (ordenImpresos.size() > std::max<std::size_t>(1, op.memoria)) {
            impresos.erase(ordenImpresos.front());
            ordenImpresos.pop_front();
        }
    }
};

namespace {

using EstadoPtr = std::shared_ptr<ComandaListener::Estado>;

// Runs while a row is being queued, outside the error handling of procesar, so it must not throw.
// A row whose fields cannot be read gets the general text instead.
QString avisoDe(Tipo tipo, const Json &fila) {
    try {
        switch (tipo) {
        case Tipo::Mesa: {
            MesaTPV m;
            m.mesaNumero = int(leerEntero(fila, "mesa_numero", 0));
            m.mesaZona = leerTexto(fila, "mesa_zona", "interior");
            QString t = q(m.label());
            if (m.mesaZona == "terraza") t += QStringLiteral(" · Terraza");
            return QStringLiteral("Comanda sin imprimir: ") + t;
        }
        case Tipo::Pedido:
            return QStringLiteral("Comanda sin imprimir: ") +
                   q(leerTexto(leerObjeto(fila, "pedido_info"), "nombre", "Pedido"));
        case Tipo::Ticket: {
            const std::string c = leerTexto(fila, "contexto", "");
            return QStringLiteral("Cuenta sin imprimir: ") +
                   (c.empty() ? QStringLiteral("cuenta") : q(c));
        }
        }
    } catch (...) {
    }
    return tipo == Tipo::Ticket ? QStringLiteral("Cuenta sin imprimir")
                                : QStringLiteral("Comanda sin imprimir");
}

QCoro::Task<void> procesar(EstadoPtr e);

// The single entrance to the queue, for events and catch-up reads alike. Since both can bring the
// same row, it has to tolerate repeats: a key that is remembered or already queued is ignored.
void encolar(const EstadoPtr &e, Tipo tipo, const Json &fila) {
    if (e->parado || !fila.is_object()) return;
    // Only this company's rows (the channel filters on it too).
    if (comoTexto(fila, "empresa_id").value_or("") != e->empresaId) return;
    // Also stops update events whose row already carries the mark, which would otherwise print
    // again.
    if (impreso(fila)) return;
    const std::string id = comoTexto(fila, "id").value_or("");
    if (tipo == Tipo::Ticket) {
        if (!e->dispositivoId) {
            if (!e->avisadoSinDispositivo)
                qCWarning(lcComanda,
                          "Estación sin dispositivo registrado: no imprime cuentas, porque no "
                          "puede saber cuáles son suyas (la cuenta %s queda sin imprimir)",
                          id.c_str());
            e->avisadoSinDispositivo = true;
            return;
        }
        // An account without destino_id passes on a station that has a device; one addressed to a
        // different device is dropped.
        const auto destino = comoTexto(fila, "destino_id");
        if (destino && *destino != *e->dispositivoId) return;
    }
    // Accounts have no version in their key, so "ticket:15:" stays the same after an update, while
    // a table going from "mesa:4:7" to "mesa:4:8" is a new job.
    const std::string version =
        tipo == Tipo::Ticket ? std::string() : comoTexto(fila, "version").value_or("");
    const std::string clave = std::string(nombreTipo(tipo)) + ":" + id + ":" + version;
    if (e->impresos.count(clave)) return;
    for (const auto &t : e->cola)
        if (t.clave == clave) return;
    // A newer version of a table or an order that has not started printing replaces it.
    if (tipo != Tipo::Ticket) {
        // The head is skipped while procesar runs, retry waits included, because that loop
        // recognises its job by key. If version 7 is printing, version 8 joins the queue behind
        // it; if version 9 then arrives, it takes the place of 8 and keeps its turn.
        for (std::size_t i = e->trabajando ? 1 : 0; i < e->cola.size(); ++i) {
            Trabajo &t = e->cola[i];
            if (t.tipo != tipo || t.id != id) continue;
            e->fallidos.erase(t.clave);
            t.clave = clave;
            t.fila = fila;
            t.aviso = avisoDe(tipo, fila);
            e->publicar();
            return;
        }
    }
    e->cola.push_back(Trabajo{tipo, id, clave, fila, avisoDe(tipo, fila), false});
    // procesar sets `trabajando` before it first suspends, so a second row queued right after this
    // one does not start a second loop.
    if (!e->trabajando) sinEsperar(procesar(e));
}

// Returns whether the printer accepted the job. Each branch reads all its fields before calling
// the printer, so an unreadable row throws with nothing on paper. The job is taken by value
// because `f` must stay valid across the wait.
QCoro::Task<bool> imprimirFila(EstadoPtr e, Trabajo t) {
    const Json &f = t.fila;
    switch (t.tipo) {
    case Tipo::Mesa: {
        QString titulo = ComandaListener::tituloMesa(f);
        std::vector<ComandaLinea> lineas = lineasComanda(f, "lineas");
        std::optional<std::string> nota = leerTexto(f, "nota_cocina");
        co_return co_await e->printer.imprimir(e->config, std::move(titulo), std::move(lineas),
                                               std::move(nota), false);
    }
    case Tipo::Pedido: {
        QString titulo = ComandaListener::tituloPedido(f);
        std::vector<ComandaLinea> lineas = lineasComanda(f, "items");
        std::optional<std::string> nota = leerTexto(f, "nota_cocina");
        const Json *c = buscarClave(leerObjeto(f, "pedido_info"), "comerAqui");
        // Anything but a literal true, a missing field included, means that the order is to be
        // collected.
        const bool comerAqui = c && c->is_boolean() && c->get<bool>();
        co_return co_await e->printer.imprimir(e->config, std::move(titulo), std::move(lineas),
                                               std::move(nota), comerAqui);
    }
    case Tipo::Ticket: {
        QString contexto = q(leerTexto(f, "contexto", ""));
        std::vector<TicketComanderoLinea> lineas = lineasTicket(f);
        std::optional<std::string> nota = leerTexto(f, "nota");
        const double total = leerReal(f, "total", 0);
        co_return co_await e->printer.imprimirTicketComandero(
            e->config, std::move(contexto), std::move(lineas), std::move(nota), total);
    }
    }
    co_return false;
}

// For tables and orders the mark is sent with the version that was printed, taken from the job's
// own row and not from the queue.
QCoro::Task<void> marcar(EstadoPtr e, Trabajo t) {
    const std::string version = comoTexto(t.fila, "version").value_or("");
    switch (t.tipo) {
    case Tipo::Mesa:
        co_await e->repo.marcarMesaImpresa(t.id, version);
        break;
    case Tipo::Pedido:
        co_await e->repo.marcarPedidoImpreso(t.id, version);
        break;
    case Tipo::Ticket:
        co_await e->repo.marcarTicketImpreso(t.id);
        break;
    }
}

// Whether `t` is still the job at the head (a stopped listener drops its queue).
bool enCabeza(const ComandaListener::Estado &e, const Trabajo &t) {
    return !e.cola.empty() && e.cola.front().clave == t.clave;
}

QCoro::Task<void> procesar(EstadoPtr e) {
    e->trabajando = true;
    int intentos = 0;
    while (!e->parado && !e->cola.empty()) {
        // A copy, not a reference: the queue can grow, shrink or be emptied while the loop waits
        // for the printer or the database.
        const Trabajo t = e->cola.front();
        std::string error;
        bool ilegible = false;
        try {
            // A job already printed whose mark failed comes back here, and only the mark is tried
            // again, so the paper does not come out twice.
            if (!t.impreso) {
                const bool aceptado = co_await imprimirFila(e, t);
                // A refusal becomes an exception so that it takes the same path as other failures:
                // log, notice, wait and retry.
                if (!aceptado) throw std::runtime_error("la impresora no aceptó el trabajo");
                if (enCabeza(*e, t)) e->cola.front().impreso = true;
            }
            // Marked even when the listener was stopped meanwhile: it has been printed.
            co_await marcar(e, t);
            if (enCabeza(*e, t)) e->cola.pop_front();
            e->recordar(t.clave);
            e->fallidos.erase(t.clave);
            e->publicar();
            // The next job starts again from the shortest wait.
            intentos = 0;
            continue;
        } catch (const ErrorTipo &x) {
            ilegible = true;
            error = x.what();
        } catch (const Json::exception &x) {
            // Json::exception is itself a std::exception, so this handler has to stay above the
            // general one, or malformed rows would be retried without end.
            ilegible = true;
            error = x.what();
        } catch (const std::exception &x) {
            error = x.what();
        } catch (...) {
            error = "error desconocido";
        }
        qCWarning(lcComanda, "[ComandaListener] Error procesando %s %s: %s", nombreTipo(t.tipo),
                  t.id.c_str(), error.c_str());
        if (ilegible) {
            // Printing it again would fail again: left unprinted until its next change.
            if (enCabeza(*e, t)) e->cola.pop_front();
            // Remembering the key keeps the next catch-up from queuing the same unreadable row
            // again; a new version has a different key and gets its chance.
            e->recordar(t.clave);
            e->publicar();
            continue;
        }
        e->fallidos[t.clave] = t.aviso;
        e->publicar();
        ++intentos;
        // The wait doubles with each failure up to the maximum: starting from 2 s with a limit of
        // 60 s, it gives 2, 4, 8, 16, 32 and then 60. Doubling ends at the limit, so a long outage
        // cannot overflow it. The job stays at the head meanwhile, so those behind it wait and
        // keep their order.
        auto espera = e->op.esperaInicial;
        for (int i = 1; i < intentos && espera < e->op.esperaMaxima; ++i) espera *= 2;
        espera = std::min(espera, e->op.esperaMaxima);
        co_await Clock::actual().esperar(espera, &e->finEsperas);
    }
    // Nothing suspends between the last test of the queue and this line, so a row arriving later
    // finds the flag down and starts a new loop.
    e->trabajando = false;
}

// Everything still to print, read again: at start and after every reconnection.
QCoro::Task<void> ponerseAlDia(EstadoPtr e) {
    struct Lectura {
        Tipo tipo;
        QCoro::Task<Json> (CocinaRepository::*leer)();
    };
    // Accounts come last because a station without a device leaves at that point, with tables and
    // orders already read.
    const Lectura lecturas[] = {{Tipo::Mesa, &CocinaRepository::filasMesasSinImprimir},
                                {Tipo::Pedido, &CocinaRepository::filasPedidosSinImprimir},
                                {Tipo::Ticket, &CocinaRepository::filasTicketsSinImprimir}};
    for (const Lectura &l : lecturas) {
        if (e->parado) co_return;
        if (l.tipo == Tipo::Ticket && !e->dispositivoId) {
            qCWarning(lcComanda, "Estación sin dispositivo registrado: no imprime cuentas");
            co_return;
        }
        // A failed read is logged and the remaining tables are still read; its rows get another
        // chance at the next subscription.
        try {
            const Json filas = co_await (e->repo.*l.leer)();
            // The listener may have been stopped while the read was under way.
            if (e->parado) co_return;
            if (filas.is_array())
                for (const Json &f : filas) encolar(e, l.tipo, f);
        } catch (const std::exception &x) {
            qCWarning(lcComanda, "No se pudieron leer las filas pendientes (%s): %s",
                      nombreTipo(l.tipo), x.what());
        }
    }
}

QCoro::Task<void> suscribir(EstadoPtr e, std::shared_ptr<RealtimeChannel> canal) {
    (void)e;  // the state lives while the channel subscribes
    // Nobody awaits this coroutine, so a failure is logged here instead of being thrown to a
    // caller.
    try {
        co_await canal->subscribe();
    } catch (const std::exception &x) {
        qCWarning(lcComanda, "No se pudo escuchar el canal de cocina: %s", x.what());
    }
}

// Holding the state by value keeps the repository alive until the channel is removed, even when
// the destructor started the removal.
QCoro::Task<void> quitar(EstadoPtr e, std::shared_ptr<RealtimeChannel> canal) {
    try {
        co_await e->repo.quitarCanal(std::move(canal));
    } catch (const std::exception &x) {
        qCWarning(lcComanda, "No se pudo cerrar el canal de cocina: %s", x.what());
    }
}

}  // namespace

ComandaListener::ComandaListener(Backend &backend, ComandaPrinter::Entorno impresion,
                                 TenantConfig config, std::optional<std::string> dispositivoId,
                                 std::string empresaId, Opciones opciones)
    : e_(std::make_shared<Estado>(backend, std::move(impresion), std::move(config),
                                  std::move(dispositivoId), std::move(empresaId), opciones)) {
    e_->dueno = this;
}

// The back pointer is cut first, so no coroutine publishes to a dying object, and `parado` is set
// before the waits are cut, so a retry that wakes up finds it and ends. A print under way finishes
// on its own copy of the job and is still marked.
ComandaListener::~ComandaListener() {
    e_->dueno = nullptr;
    e_->parado = true;
    e_->finEsperas.cortar();
    e_->cola.clear();
    if (e_->canal) sinEsperar(quitar(e_, std::move(e_->canal)));
}

// Does nothing without a company, when already listening or after a stop. With a PDF printer it
// leaves a notice and opens no channel, so escuchando stays false.
void ComandaListener::iniciar() {
    if (e_->empresaId.empty() || e_->canal || e_->parado) return;
    if (e_->config.impresoraComandaTipo == "pdf") {
        e_->avisoConfig = QStringLiteral(
            "La impresora de comandas es de tipo PDF: esta estación no puede imprimir comandas "
            "sin nadie delante. Elige una impresora térmica o normal en Impresoras.");
        qCWarning(lcComanda, "Estación con impresora de comandas PDF: no toma trabajos");
        e_->publicar();
        return;
    }
    if (!e_->dispositivoId)
        qCWarning(lcComanda, "Estación sin dispositivo registrado: imprimirá comandas de mesas y "
                             "pedidos, pero ninguna cuenta (no puede saber cuáles son suyas)");
    auto canal = e_->repo.canalCocina();
    // The state owns the channel and the channel owns these callbacks. A strong pointer in them
    // would close a circle and neither would be freed.
    const std::weak_ptr<Estado> debil = e_;
    const std::pair<const char *, Tipo> tablas[] = {{"cocina_mesas", Tipo::Mesa},
                                                    {"cocina_pedidos", Tipo::Pedido},
                                                    {"tickets_comandero", Tipo::Ticket}};
    for (const auto &[tabla, tipo] : tablas)
        for (ChangeType ct : {ChangeType::Insert, ChangeType::Update}) {
            ChangeFilter filtro;
            filtro.table = tabla;
            filtro.types = {ct};
            filtro.column = "empresa_id";
            filtro.value = e_->empresaId;
            canal->onPostgresChanges(filtro, [debil, tipo = tipo](const RowChange &c) {
                if (auto e = debil.lock()) encolar(e, tipo, c.newRecord);
            });
        }
    // Connected before subscribing so that the first Subscribed status is not missed: it triggers
    // the read of rows that were waiting before the station started.
    QObject::connect(canal.get(), &RealtimeChannel::statusChanged, this, [debil](ChannelStatus s) {
        if (s != ChannelStatus::Subscribed) return;
        if (auto e = debil.lock(); e && !e->parado) sinEsperar(ponerseAlDia(e));
    });
    // Stored before subscribing, so a stop that comes while the subscription is still in progress
    // can find the channel and remove it.
    e_->canal = canal;
    sinEsperar(suscribir(e_, std::move(canal)));
}

QCoro::Task<void> ComandaListener::detener() {
    // Keeps the state alive if the listener is destroyed while the channel is being removed.
    EstadoPtr e = e_;
    e->parado = true;
    // Drops what has not started but leaves the job in progress: with four queued and the first
    // printing, three go. That first one can still be marked and removed by procesar.
    e->cola.erase(e->cola.begin() + (e->trabajando && !e->cola.empty() ? 1 : 0), e->cola.end());
    e->finEsperas.cortar();
    e->fallidos.clear();
    e->publicar();
    // The pointer is taken out before the wait, so a second call or the destructor does not remove
    // the same channel again.
    if (auto canal = std::move(e->canal)) {
        e->canal.reset();
        co_await quitar(e, std::move(canal));
    }
    e->impresos.clear();
    e->ordenImpresos.clear();
}

// Includes the job being printed, which stays at the head until it is marked.
std::size_t ComandaListener::enCola() const { return e_->cola.size(); }
std::size_t ComandaListener::recordados() const { return e_->impresos.size(); }
bool ComandaListener::escuchando() const { return bool(e_->canal); }

QString ComandaListener::tituloMesa(const Json &fila) {
    MesaTPV m;
    m.mesaNumero = int(leerEntero(fila, "mesa_numero", 0));
    m.mesaZona = leerTexto(fila, "mesa_zona", "interior");
    return q(m.label()) + QStringLiteral(" · ") + q(m.zonaLabel());
}

// An order named X for 9:05 without a phone gives "Pedido: X · Recogida 09:05"; when it is eaten
// on the premises, just "X". A missing name becomes "Pedido" and missing time fields count as 0.
QString ComandaListener::tituloPedido(const Json &fila) {
    const Json &info = leerObjeto(fila, "pedido_info");
    const QString nombre = q(leerTexto(info, "nombre", "Pedido"));
    const auto telefono = leerTexto(info, "telefono");
    const int h = int(leerEntero(info, "horaH", 0));
    const int m = int(leerEntero(info, "horaM", 0));
    const Json *c = buscarClave(info, "comerAqui");
    const bool comerAqui = c && c->is_boolean() && c->get<bool>();
    QString t = comerAqui ? nombre : QStringLiteral("Pedido: ") + nombre;
    if (telefono && !telefono->empty()) t += QStringLiteral(" · ") + q(*telefono);
    // The arguments are applied to this piece before it is appended, so a "%1" inside the
    // customer's name is left as it is.
    if (!comerAqui)
        t += QStringLiteral(" · Recogida %1:%2")
                 .arg(h, 2, 10, QLatin1Char('0'))
                 .arg(m, 2, 10, QLatin1Char('0'));
    return t;
}

}  // namespace qx

/*
 * Keeps one WebSocket shared by many channels alive and turns its JSON messages into status
 * changes, row changes and broadcasts. A subscribe() marks the channel as wanted and asks for a
 * join; with the socket closed, the join opens it and is sent from alConectar. Incoming text goes
 * through alRecibir to the channels of its topic, whose recibir settles the join or calls
 * handlers. Recovery has two levels: a failed join is retried by the channel, a lost socket by
 * SupabaseRealtime, which then joins all wanted channels again. Refs tie answers to requests, so
 * clearing or replacing refUnion_ makes late answers harmless.
 */
#include "core/backend/supabase/supabase_realtime.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/uuid.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QUrlQuery>

#include <algorithm>

namespace qx::supabase {

using namespace std::chrono_literals;

namespace {

// Waits before the n-th attempt (1-based) to reconnect or join again.
std::chrono::milliseconds esperaReintento(int intento) {
    // Attempt 1 waits 1 s, attempt 3 waits 5 s, and from attempt 4 on the clamp holds the wait at
    // 10 s. Zero or a negative number counts as attempt 1.
    static constexpr std::chrono::milliseconds pasos[] = {1s, 2s, 5s, 10s};
    const int i = std::clamp(intento, 1, int(std::size(pasos))) - 1;
    return pasos[i];
}

const char *nombreTipo(ChangeType t) {
    switch (t) {
    case ChangeType::Insert:
        return "INSERT";
    case ChangeType::Update:
        return "UPDATE";
    case ChangeType::Delete:
        return "DELETE";
    }
    return "*";
}

// Adds one entry per distinct change type, or a single "*" entry when the filter names no type or
// all three. A column narrows each entry: column "room" gives "room=eq." followed by the value's
// text.
void agregarEntradas(Json &lista, const ChangeFilter &f) {
    auto entrada = [&f](const char *evento) {
        Json e{{"event", evento}, {"schema", "public"}, {"table", f.table}};
        if (f.column) e["filter"] = *f.column + "=eq." + textoValor(f.value);
        return e;
    };
    // Sorted on a copy because unique drops just neighbouring duplicates. The fixed order also
    // makes equal sets of types give equal entries, which subscribe() relies on when it compares
    // configurations.
    std::vector<ChangeType> tipos = f.types;
    std::sort(tipos.begin(), tipos.end());
    tipos.erase(std::unique(tipos.begin(), tipos.end()), tipos.end());
    if (tipos.empty() || tipos.size() == 3) {
        lista.push_back(entrada("*"));
        return;
    }
    for (ChangeType t : tipos) lista.push_back(entrada(nombreTipo(t)));
}

// Missing and null both read as empty text, and a value that isn't a string as its JSON text, so a
// ref sent as 7 or as "7" compares equal.
std::string textoDe(const Json &j, const char *clave) {
    auto it = j.find(clave);
    if (it == j.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

// An unknown type rejects the whole message, while a missing table or record doesn't: the table is
// then empty and a record that isn't an object keeps its default.
std::optional<RowChange> cambioDeMensaje(const Json &data) {
    if (!data.is_object()) return std::nullopt;
    const std::string tipo = textoDe(data, "type");
    RowChange c;
    if (tipo == "INSERT")
        c.type = ChangeType::Insert;
    else if (tipo == "UPDATE")
        c.type = ChangeType::Update;
    else if (tipo == "DELETE")
        c.type = ChangeType::Delete;
    else
        return std::nullopt;
    c.table = textoDe(data, "table");
    auto nuevo = data.find("record");
    if (nuevo != data.end() && nuevo->is_object()) c.newRecord = *nuevo;
    auto viejo = data.find("old_record");
    if (viejo != data.end() && viejo->is_object()) c.oldRecord = *viejo;
    return c;
}

// ---------------------------------------------------------------- channel

SupabaseChannel::SupabaseChannel(std::string nombre, SupabaseRealtime *realtime)
    : RealtimeChannel(std::move(nombre)), realtime_(realtime) {
    // One shot per join: unirse() starts it again each time, and an answer, a closure or a lost
    // connection stops it.
    limiteUnion_.setSingleShot(true);
    if (realtime) limiteUnion_.setInterval(realtime->http().config().limiteUnion);
    connect(&limiteUnion_, &QTimer::timeout, this, [this] {
        if (estado_ != ChannelStatus::Joining) return;
        qCWarning(lcTiempoReal, "El canal %s no respondió a tiempo", topic().c_str());
        // With the ref forgotten, an answer arriving after the limit matches nothing in recibir()
        // and can't turn the channel Subscribed.
        refUnion_.clear();
        ponerEstado(ChannelStatus::Errored);
        // With the socket closed no retry is needed here, since alConectar() joins the wanted
        // channels once it opens.
        if (realtime_ && realtime_->abierto()) reintentarUnion();
    });
}

SupabaseChannel::~SupabaseChannel() = default;

// Filters add up over repeated calls, but the two callbacks are replaced by the latest ones. A
// filter added after the join reaches the service at the next subscribe().
void SupabaseChannel::escucharTabla(ChangeFilter filtro,
                                    std::function<void(const RowChange &)> alCambio,
                                    std::function<void()> alUnirse) {
    filtrosTabla_.push_back(std::move(filtro));
    alCambio_ = std::move(alCambio);
    alUnirse_ = std::move(alUnirse);
}

Json SupabaseChannel::configuracionCambios() const {
    Json lista = Json::array();
    for (const auto &s : changeSubs()) agregarEntradas(lista, s.filter);
    for (const auto &f : filtrosTabla_) agregarEntradas(lista, f);
    return lista;
}

// The state is stored before the signal, so a listener that reads status() sees the new one.
// Setting the same state again is silent; the signal is also what wakes a waiting subscribe().
void SupabaseChannel::ponerEstado(ChannelStatus estado) {
    if (estado_ == estado) return;
    estado_ = estado;
    Q_EMIT statusChanged(estado);
}

QCoro::Task<void> SupabaseChannel::subscribe() {
    if (!realtime_) throw BackendError(codigos::red, "El canal ya no tiene conexión");
    // shared_from_this() requires the channel to be owned by a shared_ptr. Registering comes
    // before joining because alConectar() and alRecibir() reach just the channels in the list.
    realtime_->registrar(shared_from_this());
    quiereUnirse_ = true;
    if (estado_ == ChannelStatus::Subscribed) {
        // An unchanged configuration means the present join already covers every handler, so a
        // repeated subscribe() costs no message.
        if (configuracionCambios() == cambiosUnidos_) co_return;
        // Handlers added since the join listen to other changes: join again with them.
        realtime_->enviar(topic(), "phx_leave", Json::object(), refUnion_);
        refUnion_.clear();
        unirse();
    } else if (estado_ != ChannelStatus::Joining) {
        unirse();
    }
    // The join's time limit guarantees that Joining ends.
    QPointer<SupabaseChannel> self(this);
    // The state is checked again after each signal, and through the QPointer because the channel
    // may be destroyed during the wait. The cast makes the object's type match the class that
    // declares the signal.
    while (self && estado_ == ChannelStatus::Joining)
        co_await qCoro(static_cast<RealtimeChannel *>(this), &RealtimeChannel::statusChanged);
}

// Runs twice when the socket is closed: the first call asks for the socket and returns, the second
// comes from alConectar() and sends the join. The second also restarts the time limit, so the
// service gets the full time to answer.
void SupabaseChannel::unirse() {
    if (!realtime_ || !quiereUnirse_) return;
    ponerEstado(ChannelStatus::Joining);
    // Started before looking at the socket, so that a connection that never opens still ends
    // Joining.
    limiteUnion_.start();
    if (!realtime_->abierto()) {
        // The join goes out as soon as the socket opens.
        realtime_->abrir();
        return;
    }
    refUnion_ = realtime_->nuevaRef();
    // Kept exactly as sent, so that a later subscribe() can tell whether handlers were added
    // since.
    cambiosUnidos_ = configuracionCambios();
    Json carga{{"config", Json{{"broadcast", Json{{"self", false}, {"ack", false}}},
                               {"presence", Json{{"key", ""}}},
                               {"postgres_changes", cambiosUnidos_}}},
               {"access_token", realtime_->token()}};
    // The same ref serves twice: as ref it identifies the answer to this join, as join_ref it
    // marks later messages as belonging to it.
    realtime_->enviar(topic(), "phx_join", std::move(carga), refUnion_, refUnion_);
}

void SupabaseChannel::recibir(const Json &mensaje) {
    const std::string evento = textoDe(mensaje, "event");
    const Json vacio = Json::object();
    auto itCarga = mensaje.find("payload");
    // A payload that is missing or no object is read as an empty one. The named local keeps that
    // object alive for as long as the reference is used.
    const Json &carga = itCarga != mensaje.end() && itCarga->is_object() ? *itCarga : vacio;

    if (evento == "phx_reply") {
        // Replies to other requests, or to an earlier join, carry another ref. The empty check
        // matters because a reply without ref would otherwise equal a cleared refUnion_.
        if (refUnion_.empty() || textoDe(mensaje, "ref") != refUnion_) return;
        limiteUnion_.stop();
        if (textoDe(carga, "status") == "ok") {
            // A success starts the waits over: the next failure is retried after 1 s again.
            intentos_ = 0;
            ponerEstado(ChannelStatus::Subscribed);
            if (alUnirse_) alUnirse_();
        } else {
            qCWarning(lcTiempoReal, "El servicio rechazó el canal %s: %s", topic().c_str(),
                      carga.dump().c_str());
            refUnion_.clear();
            ponerEstado(ChannelStatus::Errored);
            reintentarUnion();
        }
        return;
    }
    // After cerrar() messages may still be on their way; a removed channel must not call its
    // handlers. Join replies need no such check, as cerrar() clears the ref.
    if (!quiereUnirse_) return;
    // Handlers run inside this block so that what they throw is logged here and doesn't stop
    // alRecibir() from serving the other channels.
    try {
        if (evento == "postgres_changes") {
            auto data = carga.find("data");
            if (data == carga.end()) return;
            if (auto cambio = cambioDeMensaje(*data)) {
                // Gets every change of the channel, whichever filter asked for it, and goes before
                // the handlers registered on the channel.
                if (alCambio_) alCambio_(*cambio);
                despacharCambio(*cambio);
            }
        } else if (evento == "broadcast") {
            auto contenido = carga.find("payload");
            despacharBroadcast(textoDe(carga, "event"),
                               contenido != carga.end() ? *contenido : Json(nullptr));
        } else if (evento == "phx_error" || evento == "phx_close") {
            // About an earlier join (the one left to join again): not this one.
            const std::string joinRef = textoDe(mensaje, "join_ref");
            // For example, after joining again with ref 9, a phx_close with join_ref 4 is dropped.
            // A message without join_ref is taken to be about the current join.
            if (!joinRef.empty() && joinRef != refUnion_) return;
            if (estado_ == ChannelStatus::Joining || estado_ == ChannelStatus::Subscribed) {
                qCWarning(lcTiempoReal, "El canal %s se cerró en el servidor (%s)", topic().c_str(),
                          evento.c_str());
                limiteUnion_.stop();
                refUnion_.clear();
                ponerEstado(ChannelStatus::Errored);
                reintentarUnion();
            }
        } else if (evento == "system" && textoDe(carga, "status") == "error") {
            // Just logged: the channel keeps its state and no new join is started.
            qCWarning(lcTiempoReal, "Aviso del servicio en el canal %s: %s", topic().c_str(),
                      textoDe(carga, "message").c_str());
        }
    } catch (const std::exception &e) {
        qCWarning(lcTiempoReal, "Un receptor del canal %s falló: %s", topic().c_str(), e.what());
    }
}

// At most one retry is pending per channel. The attempt is counted when scheduled, so repeated
// failures wait 1, 2, 5 and then 10 s until a join succeeds.
void SupabaseChannel::reintentarUnion() {
    if (reintentoProgramado_ || !quiereUnirse_) return;
    reintentoProgramado_ = true;
    const int intento = ++intentos_;
    // Queued, so that the retry never starts inside the handler of the message that
    // caused it.
    QTimer::singleShot(0, this,
                       [this, intento] { reintentar(QPointer<SupabaseChannel>(this), intento); });
}

// Static, with a QPointer, because the coroutine can outlive the channel: after the wait, members
// may be touched only once self has been checked.
QCoro::Task<void> SupabaseChannel::reintentar(QPointer<SupabaseChannel> self, int intento) {
    const bool cumplida = co_await esperarSalvoCorte(esperaReintento(intento), &self->finEsperas_);
    if (!cumplida || !self) co_return;
    // Cleared before joining, otherwise a failure of this new join could not schedule the next
    // retry.
    self->reintentoProgramado_ = false;
    // During the wait the channel may have been removed, joined by another subscribe() or lost its
    // socket; in that last case alConectar() does the join.
    if (self->quiereUnirse_ && self->estado_ == ChannelStatus::Errored && self->realtime_ &&
        self->realtime_->abierto())
        self->unirse();
}

// Schedules no retry, since the reconnection joins the channel again. A Closed channel stays
// Closed.
void SupabaseChannel::conexionPerdida() {
    limiteUnion_.stop();
    refUnion_.clear();
    if (estado_ == ChannelStatus::Joining || estado_ == ChannelStatus::Subscribed)
        ponerEstado(ChannelStatus::Errored);
}

void SupabaseChannel::cerrar() {
    // Cleared before the status signal, so that neither a pending retry nor a reconnection joins a
    // channel being closed.
    quiereUnirse_ = false;
    limiteUnion_.stop();
    refUnion_.clear();
    ponerEstado(ChannelStatus::Closed);
}

QCoro::Task<void> SupabaseChannel::sendBroadcast(std::string event, Json payload) {
    if (!realtime_) throw BackendError(codigos::red, "El canal ya no tiene conexión");
    if (estado_ == ChannelStatus::Subscribed && realtime_->abierto()) {
        // The payload is moved here, but this branch returns, so the HTTP path below still finds
        // it whole.
        realtime_->enviar(
            topic(), "broadcast",
            Json{{"type", "broadcast"}, {"event", event}, {"payload", std::move(payload)}},
            refUnion_);
        co_return;
    }
    // Not joined: the service also takes broadcasts over HTTP.
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = "/realtime/v1/api/broadcast";
    // HTTP takes the bare name, the socket the prefixed topic: "sala" here, "realtime:sala" there.
    Json mensaje{{"topic", nombre()}, {"event", event}, {"payload", std::move(payload)}};
    p.cuerpo = QByteArray::fromStdString(Json{{"messages", Json::array({mensaje})}}.dump());
    const RespuestaHttp r = co_await realtime_->http().enviar(std::move(p), realtime_->token());
    if (!r.correcta()) throw errorDeRespuesta(r);
}

// ---------------------------------------------------------------- connection

SupabaseRealtime::SupabaseRealtime(ClienteHttp &http, std::function<std::string()> token,
                                   QObject *parent)
    : QObject(parent), http_(http), token_(std::move(token)) {
    // Only set up here; the timer starts in alConectar(), so the first heartbeat goes out one full
    // interval after connecting.
    latido_.setInterval(http_.config().intervaloLatido);
    connect(&latido_, &QTimer::timeout, this, &SupabaseRealtime::latir);
}

SupabaseRealtime::~SupabaseRealtime() {
    estado_ = Estado::Cerrado;
    latido_.stop();
    if (socket_) {
        // Events are dropped before aborting, so that the abort can't call back into an object
        // being destroyed.
        socket_->olvidarEventos();
        socket_->abortar();
    }
    // The channels are left as they are: a subscribe() still waiting ends with its
    // time limit, from the event loop, not from inside this destructor.
}

QUrl SupabaseRealtime::direccion() const {
    QUrl url = http_.direccion("/realtime/v1/websocket");
    // The socket follows the base address: https becomes wss, any other scheme ws.
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss")
                                                         : QStringLiteral("ws"));
    const QByteArray consulta =
        codificarParametros({{"apikey", http_.config().anonKey}, {"vsn", "1.0.0"}});
    url.setQuery(QString::fromLatin1(consulta), QUrl::TolerantMode);
    return url;
}

// Registering doesn't open the socket: a channel counts as active from its subscribe() on.
std::shared_ptr<SupabaseChannel> SupabaseRealtime::canal(const std::string &nombre) {
    for (const auto &c : canales_)
        if (c->nombre() == nombre) return c;
    auto nuevo = std::make_shared<SupabaseChannel>(nombre, this);
    canales_.push_back(nuevo);
    return nuevo;
}

std::shared_ptr<SupabaseChannel> SupabaseRealtime::canalPropio(const std::string &prefijo) {
    // The UUID makes the name unique, so two streams with the same prefix never share a topic or
    // each other's changes.
    auto nuevo = std::make_shared<SupabaseChannel>(prefijo + "_" + nuevoUuid(), this);
    canales_.push_back(nuevo);
    return nuevo;
}

void SupabaseRealtime::quitar(SupabaseChannel *canal) {
    auto it = std::find_if(canales_.begin(), canales_.end(),
                           [canal](const auto &c) { return c.get() == canal; });
    if (it == canales_.end()) return;
    std::shared_ptr<SupabaseChannel> retenido = *it;  // alive until the end of this call
    canales_.erase(it);
    // The leave must go out before cerrar(), which clears the ref and the state it depends on.
    if (abierto() &&
        (canal->status() == ChannelStatus::Joining || canal->status() == ChannelStatus::Subscribed))
        enviar(canal->topic(), "phx_leave", Json::object(), canal->refUnion_);
    canal->cerrar();
    if (!hayCanalesActivos() && estado_ != Estado::Cerrado) {
        // Nothing left to listen to: close until a channel subscribes again.
        estado_ = Estado::Cerrado;
        latido_.stop();
        if (socket_) {
            // Without this, our own closing could be taken for a lost connection.
            socket_->olvidarEventos();
            socket_->cerrar();
            socket_.reset();
        }
    }
}

void SupabaseRealtime::registrar(std::shared_ptr<SupabaseChannel> canal) {
    if (std::none_of(canales_.begin(), canales_.end(),
                     [&canal](const auto &c) { return c == canal; }))
        canales_.push_back(std::move(canal));
}

void SupabaseRealtime::tokenCambiado() {
    // With the socket closed there is nothing to tell: each join reads the current token when it
    // is sent.
    if (!abierto()) return;
    const std::string t = token_();
    for (const auto &c : canales_)
        if (c->status() == ChannelStatus::Subscribed)
            enviar(c->topic(), "access_token", Json{{"access_token", t}}, c->refUnion_);
}

bool SupabaseRealtime::hayCanalesActivos() const {
    // Counts channels that want to be joined, including Errored ones, so a channel between retries
    // keeps the socket in use.
    return std::any_of(canales_.begin(), canales_.end(),
                       [](const auto &c) { return c->quiereUnirse_; });
}

// One counter for joins, heartbeats and the rest, not reset on reconnection, so a ref from an old
// socket can't match a new request.
std::string SupabaseRealtime::nuevaRef() { return std::to_string(siguienteRef_++); }

void SupabaseRealtime::abrir() {
    if (estado_ != Estado::Cerrado) return;
    estado_ = Estado::Abriendo;
    // Each event names the socket it came from: one replaced since is not listened to.
    auto deEste = std::make_shared<ConexionWebSocket *>(nullptr);
    EventosWebSocket eventos;
    eventos.alConectar = [this, deEste] {
        if (*deEste == socket_.get()) alConectar();
    };
    eventos.alCerrar = [this, deEste](int, const QString &) {
        if (*deEste == socket_.get()) alPerderConexion();
    };
    eventos.alFallar = [this, deEste](const QString &, bool conectada) {
        // A failure after connecting is ignored here; that loss is handled through alCerrar or an
        // unanswered heartbeat.
        if (*deEste == socket_.get() && !conectada) alPerderConexion();
    };
    eventos.alRecibirTexto = [this, deEste](const QString &texto) {
        if (*deEste == socket_.get()) alRecibir(texto);
    };
    socket_ = std::make_unique<ConexionWebSocket>(std::move(eventos));
    // The shared cell exists because the events are built before the socket they must name. It has
    // to be filled before opening, or the first events would not match socket_ and be lost.
    ConexionWebSocket *s = *deEste = socket_.get();
    s->abrir(direccion());
}

void SupabaseRealtime::alConectar() {
    estado_ = Estado::Abierto;
    intentosReconexion_ = 0;
    // A heartbeat left unanswered on the previous socket would make the first beat on this one
    // look like a dead connection.
    latidoPendiente_.clear();
    latido_.start();
    // Iterates a copy because unirse() emits status signals, and a listener may add or remove
    // channels meanwhile.
    const auto canales = canales_;
    for (const auto &c : canales)
        if (c->quiereUnirse_) c->unirse();
}

void SupabaseRealtime::alPerderConexion() {
    // A loss may be noticed twice, by the socket and by the heartbeat; the first report does all
    // the work.
    if (estado_ == Estado::Cerrado) return;
    // The state and the socket are settled before the channels hear of it, so a listener that
    // subscribes from the status signal can open a new socket at once.
    estado_ = Estado::Cerrado;
    latido_.stop();
    latidoPendiente_.clear();
    if (socket_) {
        socket_->olvidarEventos();
        socket_->abortar();
        socket_.reset();
    }
    const auto canales = canales_;
    for (const auto &c : canales) c->conexionPerdida();
    if (hayCanalesActivos()) programarReconexion();
}

void SupabaseRealtime::programarReconexion() {
    // One wait at a time. The count goes back to zero in alConectar(), so only failures in a row
    // lengthen the wait.
    if (reconexionProgramada_) return;
    reconexionProgramada_ = true;
    const auto espera = esperaReintento(++intentosReconexion_);
    qCInfo(lcTiempoReal, "Conexión de tiempo real perdida; nuevo intento en %lld ms",
           static_cast<long long>(espera.count()));
    QTimer::singleShot(0, this,
                       [this, espera] { reconectar(QPointer<SupabaseRealtime>(this), espera); });
}

QCoro::Task<void> SupabaseRealtime::reconectar(QPointer<SupabaseRealtime> self,
                                               std::chrono::milliseconds espera) {
    const bool cumplida = co_await esperarSalvoCorte(espera, &self->finEsperas_);
    if (!cumplida || !self) co_return;
    self->reconexionProgramada_ = false;
    // A subscribe() may have opened the socket during the wait, or the last wanted channel may
    // have gone; either way nothing is opened here.
    if (self->estado_ == Estado::Cerrado && self->hayCanalesActivos()) self->abrir();
}

void SupabaseRealtime::latir() {
    if (!abierto()) return;
    // With a 25 s interval, a heartbeat sent at 25 s and still unanswered at 50 s ends the
    // connection.
    if (!latidoPendiente_.empty()) {
        qCWarning(lcTiempoReal, "El servidor de tiempo real no respondió al latido; se reconecta");
        alPerderConexion();
        return;
    }
    latidoPendiente_ = nuevaRef();
    enviar("phoenix", "heartbeat", Json::object(), {}, latidoPendiente_);
}

// Without an open socket the message is dropped, not queued, and false returned; joins survive
// this because alConectar() sends them anew. An empty ref gets a fresh number, and an empty
// joinRef travels as JSON null.
bool SupabaseRealtime::enviar(const std::string &topic, const std::string &evento, Json carga,
                              const std::string &joinRef, const std::string &ref) {
    if (!abierto() || !socket_) return false;
    Json mensaje{{"topic", topic},
                 {"event", evento},
                 {"payload", std::move(carga)},
                 {"ref", ref.empty() ? nuevaRef() : ref},
                 {"join_ref", joinRef.empty() ? Json(nullptr) : Json(joinRef)}};
    socket_->enviarTexto(QString::fromStdString(mensaje.dump()));
    return true;
}

void SupabaseRealtime::alRecibir(const QString &texto) {
    const std::string bytes = texto.toStdString();
    // Parsing without exceptions: bad text gives a discarded value, which is logged and skipped
    // while the connection stays up.
    Json mensaje = Json::parse(bytes, nullptr, false);
    if (mensaje.is_discarded() || !mensaje.is_object()) {
        qCWarning(lcTiempoReal, "Mensaje de tiempo real no válido");
        return;
    }
    const std::string topic = textoDe(mensaje, "topic");
    if (topic == "phoenix") {
        // Only the answer to the latest heartbeat counts as a sign of life.
        if (textoDe(mensaje, "event") == "phx_reply" && textoDe(mensaje, "ref") == latidoPendiente_)
            latidoPendiente_.clear();
        return;
    }
    // A copy: a handler may remove channels, and each one stays alive through its turn.
    const auto canales = canales_;
    // Doesn't stop at the first match, since registrar() can bring back a removed channel whose
    // name another one has taken meanwhile.
    for (const auto &c : canales)
        if (c->topic() == topic) c->recibir(mensaje);
}

}  // namespace qx::supabase

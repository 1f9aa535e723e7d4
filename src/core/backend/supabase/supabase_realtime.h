#pragma once
// Realtime of the hosted backend: one WebSocket to the realtime service speaking the
// channels protocol (JSON messages {topic, event, payload, ref, join_ref}), opened when
// the first channel subscribes. Each channel joins its topic "realtime:<name>" with the
// postgres changes it listens to; changes and broadcasts that arrive are dispatched to
// its handlers. A heartbeat every 25 s watches the connection; a heartbeat left
// unanswered or a dropped socket makes it reconnect with growing waits (1, 2, 5, 10 s)
// and join every channel again.

#include "core/backend/backend.h"
#include "core/backend/supabase/cliente_http.h"
#include "core/platform/esperar_salvo_corte.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx::supabase {

class SupabaseRealtime;

class SupabaseChannel : public RealtimeChannel,
                        public std::enable_shared_from_this<SupabaseChannel> {
    Q_OBJECT
public:
    SupabaseChannel(std::string nombre, SupabaseRealtime *realtime);
    ~SupabaseChannel() override;

    // Returns once the join is answered or its time limit passes; status() tells which
    // (Subscribed or Errored). An Errored channel keeps trying to join.
    QCoro::Task<void> subscribe() override;
    // Over the socket when joined; otherwise through the service's HTTP broadcast
    // endpoint (BackendError when that fails).
    QCoro::Task<void> sendBroadcast(std::string event, Json payload) override;
    ChannelStatus status() const override { return estado_; }

    std::string topic() const { return "realtime:" + nombre(); }

    // For row streams: also listen to `filtro` (sent to the service, which filters) and
    // call `alCambio` with every change the channel receives; `alUnirse` runs after every
    // successful join, the first and each one after a reconnection.
    void escucharTabla(ChangeFilter filtro, std::function<void(const RowChange &)> alCambio,
                       std::function<void()> alUnirse);

private:
    friend class SupabaseRealtime;

    // The postgres_changes entries of the join message.
    Json configuracionCambios() const;
    // Sends phx_join (when the socket is open) and starts the time limit.
    void unirse();
    void recibir(const Json &mensaje);
    void ponerEstado(ChannelStatus estado);
    // After a refused or unanswered join: join again later, waiting longer each time.
    void reintentarUnion();
    static QCoro::Task<void> reintentar(QPointer<SupabaseChannel> self, int intento);
    // The socket went away: Errored until the next join.
    void conexionPerdida();
    void cerrar();

    QPointer<SupabaseRealtime> realtime_;
    ChannelStatus estado_ = ChannelStatus::Closed;
    bool quiereUnirse_ = false;  // subscribed and not removed
    std::string refUnion_;       // ref of the last phx_join
    Json cambiosUnidos_;         // the postgres_changes of the last phx_join
    int intentos_ = 0;
    bool reintentoProgramado_ = false;
    QTimer limiteUnion_;
    std::vector<ChangeFilter> filtrosTabla_;
    std::function<void(const RowChange &)> alCambio_;
    std::function<void()> alUnirse_;
    // Ends a retry's wait when the channel goes.
    CorteEspera finEsperas_;
};

class SupabaseRealtime : public QObject {
    Q_OBJECT
public:
    // `token` gives the bearer for joins (the session's access token or the public key).
    SupabaseRealtime(ClienteHttp &http, std::function<std::string()> token,
                     QObject *parent = nullptr);
    ~SupabaseRealtime() override;

    // The channel of that name (the same object while it is registered).
    std::shared_ptr<SupabaseChannel> canal(const std::string &nombre);
    // A new channel with a name of its own (row streams).
    std::shared_ptr<SupabaseChannel> canalPropio(const std::string &prefijo);
    // Leaves the channel and forgets it; the socket closes with the last channel.
    void quitar(SupabaseChannel *canal);
    // Registers again a channel that was removed and is subscribed anew.
    void registrar(std::shared_ptr<SupabaseChannel> canal);
    // Tells the joined channels the new bearer (after a refresh, sign-in or sign-out).
    void tokenCambiado();

    // The realtime address derived from the base address.
    QUrl direccion() const;
    bool abierto() const { return estado_ == Estado::Abierto; }
    // The HTTP side, for broadcasts sent without a joined channel.
    ClienteHttp &http() { return http_; }
    std::string token() const { return token_(); }

private:
    friend class SupabaseChannel;
    enum class Estado { Cerrado, Abriendo, Abierto };

    // Opens the socket unless it is open or opening.
    void abrir();
    bool enviar(const std::string &topic, const std::string &evento, Json carga,
                const std::string &joinRef, const std::string &ref = {});
    std::string nuevaRef();
    void alConectar();
    void alPerderConexion();
    void alRecibir(const QString &texto);
    void latir();
    void programarReconexion();
    static QCoro::Task<void> reconectar(QPointer<SupabaseRealtime> self,
                                        std::chrono::milliseconds espera);
    bool hayCanalesActivos() const;

    // Sockets are replaced on every reconnection and may be dropped from inside their
    // own events.
    ClienteHttp &http_;
    std::function<std::string()> token_;
    std::unique_ptr<ConexionWebSocket> socket_;
    Estado estado_ = Estado::Cerrado;
    std::vector<std::shared_ptr<SupabaseChannel>> canales_;
    QTimer latido_;
    std::string latidoPendiente_;
    long long siguienteRef_ = 1;
    int intentosReconexion_ = 0;
    bool reconexionProgramada_ = false;
    // Ends a reconnection's wait when the realtime part goes.
    CorteEspera finEsperas_;
};

// A change message's data as a RowChange (nullopt for an unknown type).
std::optional<RowChange> cambioDeMensaje(const Json &data);

}  // namespace qx::supabase

#pragma once
// Sign-in and the session of the hosted backend (the auth service's password grant,
// refresh-token rotation and sign-out), the copy of the session kept on the device, and
// the automatic refresh one minute before the access token expires.
//
// One refresh at a time: callers that need a fresh token while a refresh is running wait
// for that same refresh. A refresh the service refuses (400/401) ends the session; one
// that can't reach the service keeps it and is tried again later.

#include "core/backend/backend.h"
#include "core/backend/sesion_guardada.h"
#include "core/backend/supabase/cliente_http.h"
#include "core/platform/clock.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qx::supabase {

// A refresh in progress; everybody who needs it waits for `fin`.
class RefrescoEnCurso : public QObject {
    Q_OBJECT
public:
    bool terminado = false;
    std::exception_ptr error;
Q_SIGNALS:
    void fin();
};

class SupabaseAuth : public QObject {
    Q_OBJECT
public:
    using Publicar = std::function<void(const AuthChange &)>;

    SupabaseAuth(ClienteHttp &http, Publicar publicar, QObject *parent = nullptr);
    ~SupabaseAuth() override;

    // Restores the kept session (refreshing it) when `restaurar`, then announces
    // InitialSession: from the event loop, in the background (esperarInicio() waits for
    // it). Without `restaurar` it announces an empty InitialSession at once.
    void iniciar(bool restaurar);
    QCoro::Task<void> esperarInicio();
    bool iniciado() const { return iniciado_; }

    // Throws AuthError with the service's message when refused.
    QCoro::Task<AuthSession> iniciarSesion(std::string email, std::string password);
    // Tells the service (best effort) and always ends the session here.
    QCoro::Task<void> cerrarSesion();
    // Refreshes now, or joins the refresh already running. Throws AuthError when the
    // service refused (the session has then ended) and BackendError when it can't be
    // reached (the session stays).
    QCoro::Task<void> refrescar();
    // Refreshes first when the access token expires within a few seconds. Never throws:
    // on failure the caller goes on with what there is.
    QCoro::Task<void> asegurarVigente();

    const std::optional<AuthSession> &sesion() const { return sesion_; }
    // The bearer for requests: the session's access token, else the public key.
    std::string token() const;

Q_SIGNALS:
    void inicioTerminado();

private:
    static QCoro::Task<void> restaurar(QPointer<SupabaseAuth> self);
    static QCoro::Task<void> ejecutarRefresco(QPointer<SupabaseAuth> self,
                                              std::shared_ptr<RefrescoEnCurso> r, int generacion,
                                              std::string refreshToken);
    static QCoro::Task<void> bucleRefresco(QPointer<SupabaseAuth> self, int generacion);

    // Takes `s` as the new session of a new generation (new sign-in or restore).
    void ponerSesion(AuthSession s);
    // Replaces the tokens of the current session (same generation).
    void renovarSesion(AuthSession s);
    // Ends the session here: forgets it, removes the kept copy, announces SignedOut.
    void terminarSesion();
    void guardar();

    ClienteHttp &http_;
    Publicar publicar_;
    ClavesCarpetaDatos claves_;  // before the kept session, which uses them
    SesionGuardada guardada_;
    std::optional<AuthSession> sesion_;
    int generacion_ = 0;
    // Cut when the generation changes or this object goes: the refresh loop of the
    // generation before ends at once instead of waiting for its next refresh.
    CorteEspera finGeneracion_;
    bool iniciado_ = false;
    std::shared_ptr<RefrescoEnCurso> refresco_;
};

// The session in a token answer of the auth service. `anterior` supplies the user when
// the answer has none. Throws BackendError when the tokens are missing.
AuthSession sesionDeRespuesta(const Json &cuerpo,
                              const std::optional<AuthSession> &anterior = std::nullopt);
// The kept form of a session, and back (nullopt when it isn't one).
Json sesionAJson(const AuthSession &s);
std::optional<AuthSession> sesionDeJson(const Json &datos);

}  // namespace qx::supabase

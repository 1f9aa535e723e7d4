/*
 * Obtains, renews, stores and ends the token pair that requests to the hosted service carry. A
 * token answer goes through sesionDeRespuesta and then into ponerSesion (sign-in or restore) or
 * renovarSesion (refresh), and both write the kept copy. The number in generacion_ tells one
 * session from the next: a refresh or loop started under an older number leaves the current
 * session alone. The background coroutines hold a QPointer, because this object can go while they
 * wait. Sign-in, sign-out and asegurarVigente wait for the start to end, so iniciar() has to be
 * called before they can finish.
 */
#include "core/backend/supabase/supabase_auth.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QTimer>

#include <algorithm>

namespace qx::supabase {

using namespace std::chrono_literals;

namespace {

// Refresh this long before the access token expires.
constexpr std::chrono::milliseconds kAntelacion = 60s;
// A request refreshes first when the token expires within this margin.
constexpr qint64 kMargenMs = 10000;

std::string campoTexto(const Json &j, const char *clave) {
    auto it = j.find(clave);
    if (it == j.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

// The auth service words its errors in several ways depending on the version.
std::string mensajeAuth(const RespuestaHttp &r) {
    Json cuerpo = Json::parse(r.cuerpo.constBegin(), r.cuerpo.constEnd(), nullptr, false);
    if (!cuerpo.is_discarded() && cuerpo.is_object())
        for (const char *clave : {"error_description", "msg", "message", "error"})
            if (auto m = campoTexto(cuerpo, clave); !m.empty()) return m;
    return "Error de autenticación (HTTP " + std::to_string(r.estado) + ")";
}

QByteArray cuerpoJson(const Json &j) { return QByteArray::fromStdString(j.dump()); }

// Waits for the next attempt after `fallos` failed refreshes: 5 s, 10 s, 30 s, then
// every minute.
std::chrono::milliseconds esperaTrasFallo(int fallos) {
    // The first failure takes index 0 (5 s), the third index 2 (30 s), and from the fourth on the
    // index stays at 3 (60 s). `fallos` must be at least 1, since 0 would give index -1.
    static constexpr std::chrono::milliseconds pasos[] = {5s, 10s, 30s, 60s};
    return pasos[std::min<int>(fallos, std::size(pasos)) - 1];
}

// Asks the service for new tokens. Throws AuthError (with the HTTP status) when it
// refuses the refresh token, BackendError otherwise.
QCoro::Task<AuthSession> pedirRefresco(ClienteHttp &http, std::string refreshToken,
                                       std::optional<AuthSession> anterior) {
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = "/auth/v1/token";
    p.consulta = {{"grant_type", "refresh_token"}};
    p.cuerpo = cuerpoJson(Json{{"refresh_token", refreshToken}});
    const RespuestaHttp r = co_await http.enviar(std::move(p), http.config().anonKey);
    // Callers give the session up on AuthError, so only 400 and 401 become one; a 503 throws
    // BackendError and the session is kept.
    if (r.estado == 400 || r.estado == 401) throw AuthError(mensajeAuth(r), "auth", r.estado);
    if (!r.correcta()) throw BackendError(std::to_string(r.estado), mensajeAuth(r));
    co_return sesionDeRespuesta(leerCuerpo(r), anterior);
}

}  // namespace

AuthSession sesionDeRespuesta(const Json &cuerpo, const std::optional<AuthSession> &anterior) {
    if (!cuerpo.is_object())
        throw BackendError(codigos::red, "Respuesta no válida del servicio de autenticación");
    AuthSession s;
    s.accessToken = campoTexto(cuerpo, "access_token");
    s.refreshToken = campoTexto(cuerpo, "refresh_token");
    if (s.accessToken.empty() || s.refreshToken.empty())
        throw BackendError(codigos::red, "Respuesta no válida del servicio de autenticación");
    // The lifetime counts from this device's clock, which may differ from the service's;
    // the absolute time is only used when no lifetime is given (the kept copy).
    auto dura = cuerpo.find("expires_in");
    auto en = cuerpo.find("expires_at");
    if (dura != cuerpo.end() && dura->is_number())
        s.expiresAt = Clock::actual().now().addSecs(dura->get<qint64>());
    else if (en != cuerpo.end() && en->is_number())
        s.expiresAt = QDateTime::fromSecsSinceEpoch(en->get<qint64>(), Qt::UTC);
    else
        s.expiresAt = Clock::actual().now().addSecs(3600);
    auto usuario = cuerpo.find("user");
    if (usuario != cuerpo.end() && usuario->is_object()) {
        s.user.id = campoTexto(*usuario, "id");
        s.user.email = campoTexto(*usuario, "email");
    } else if (anterior) {
        s.user = anterior->user;
    }
    return s;
}

// Uses the keys of a token answer so that sesionDeRespuesta can read it back. Leaving out
// expires_in matters: with it, reading the copy would start the lifetime again from now instead of
// taking expires_at.
Json sesionAJson(const AuthSession &s) {
    return Json{{"access_token", s.accessToken},
                {"refresh_token", s.refreshToken},
                {"expires_at", s.expiresAt.toSecsSinceEpoch()},
                {"user", Json{{"id", s.user.id}, {"email", s.user.email}}}};
}

std::optional<AuthSession> sesionDeJson(const Json &datos) {
    if (!datos.is_object()) return std::nullopt;
    try {
        AuthSession s = sesionDeRespuesta(datos);
        if (s.user.id.empty()) return std::nullopt;
        return s;
    } catch (const BackendError &) {
        return std::nullopt;
    }
}

SupabaseAuth::SupabaseAuth(ClienteHttp &http, Publicar publicar, QObject *parent)
    : QObject(parent), http_(http), publicar_(std::move(publicar)),
      claves_(QString::fromStdString(http.config().carpetaDatos),
              http.config().almacenCredenciales),
      guardada_(QString::fromStdString(http.config().carpetaDatos),
                QStringLiteral("sesion_supabase.bin"), QStringLiteral("clave_sesion_supabase.bin"),
                &claves_) {}

SupabaseAuth::~SupabaseAuth() {
    // Raised before the wait is cut: the QPointers to this object are cleared only later, in
    // ~QObject, so a loop that wakes here knows from the number that it must stop.
    ++generacion_;
    finGeneracion_.cortar();
}

std::string SupabaseAuth::token() const {
    return sesion_ ? sesion_->accessToken : http_.config().anonKey;
}

void SupabaseAuth::iniciar(bool restaurarGuardada) {
    if (!restaurarGuardada) {
        iniciado_ = true;
        publicar_({AuthEvent::InitialSession, std::nullopt});
        Q_EMIT inicioTerminado();
        return;
    }
    // Always from the event loop, even when there is nothing to restore, so that whoever
    // builds the backend can connect to its signals first.
    QTimer::singleShot(0, this, [this] { restaurar(QPointer<SupabaseAuth>(this)); });
}

QCoro::Task<void> SupabaseAuth::esperarInicio() {
    // The flag is looked at first because the signal isn't repeated for late callers; waiting for
    // one already emitted would never end.
    if (!iniciado_) co_await qCoro(this, &SupabaseAuth::inicioTerminado);
}

QCoro::Task<void> SupabaseAuth::restaurar(QPointer<SupabaseAuth> self) {
    std::optional<AuthSession> guardada;
    if (auto datos = self->guardada_.cargar()) {
        guardada = sesionDeJson(*datos);
        if (!guardada) self->guardada_.borrar();
    }
    if (guardada) {
        try {
            AuthSession nueva =
                co_await pedirRefresco(self->http_, guardada->refreshToken, guardada);
            if (!self) co_return;
            self->ponerSesion(std::move(nueva));
        } catch (const AuthError &e) {
            if (!self) co_return;
            qCInfo(lcBackendAuth, "La sesión guardada ya no es válida (%s)", e.what());
            self->guardada_.borrar();
        } catch (const BackendError &e) {
            // Without the service the kept session is still ours: keep it and let the
            // refresh loop try again.
            if (!self) co_return;
            qCWarning(lcBackendAuth, "No se pudo renovar la sesión guardada: %s", e.what());
            // Starts the refresh loop too: if the kept token has expired, the loop skips its wait,
            // tries at once and then follows the 5 s, 10 s, 30 s steps.
            self->ponerSesion(*guardada);
        }
    }
    // Set before the announcement, so that a listener that calls esperarInicio() in response goes
    // straight on.
    self->iniciado_ = true;
    self->publicar_({AuthEvent::InitialSession, self->sesion_});
    Q_EMIT self->inicioTerminado();
}

QCoro::Task<AuthSession> SupabaseAuth::iniciarSesion(std::string email, std::string password) {
    QPointer<SupabaseAuth> self(this);
    // A restore still running would otherwise finish later and put the old session over the new
    // one.
    co_await esperarInicio();
    PeticionHttp p;
    p.metodo = "POST";
    p.ruta = "/auth/v1/token";
    p.consulta = {{"grant_type", "password"}};
    p.cuerpo = cuerpoJson(Json{{"email", email}, {"password", password}});
    const RespuestaHttp r = co_await http_.enviar(std::move(p), http_.config().anonKey);
    if (!r.correcta()) throw AuthError(mensajeAuth(r), "auth", r.estado);
    AuthSession s = sesionDeRespuesta(leerCuerpo(r));
    if (s.user.id.empty()) throw AuthError("Respuesta sin usuario", "auth", r.estado);
    if (!self) co_return s;
    ponerSesion(s);
    publicar_({AuthEvent::SignedIn, sesion_});
    co_return s;
}

QCoro::Task<void> SupabaseAuth::cerrarSesion() {
    QPointer<SupabaseAuth> self(this);
    co_await esperarInicio();
    if (sesion_) {
        PeticionHttp p;
        p.metodo = "POST";
        p.ruta = "/auth/v1/logout";
        // Only this device's session: the account stays signed in elsewhere.
        p.consulta = {{"scope", "local"}};
        try {
            const RespuestaHttp r = co_await http_.enviar(std::move(p), sesion_->accessToken);
            if (!r.correcta() && r.estado != 401 && r.estado != 404)
                qCWarning(lcBackendAuth, "El servicio no confirmó el cierre de sesión (HTTP %d)",
                          r.estado);
        } catch (const BackendError &e) {
            qCWarning(lcBackendAuth, "No se pudo avisar del cierre de sesión: %s", e.what());
        }
        if (!self) co_return;
    }
    terminarSesion();
}

QCoro::Task<void> SupabaseAuth::refrescar() {
    if (!sesion_) throw AuthError("No hay sesión", "auth", 401);
    // This local pointer keeps the shared state alive until the error is read, even after
    // refresco_ has been reset or this object is gone.
    std::shared_ptr<RefrescoEnCurso> r = refresco_;
    if (!r) {
        r = std::make_shared<RefrescoEnCurso>();
        // Stored before the start, because ejecutarRefresco runs up to its first wait within the
        // call and clears refresco_ itself when it ends.
        refresco_ = r;
        ejecutarRefresco(QPointer<SupabaseAuth>(this), r, generacion_, sesion_->refreshToken);
    }
    // The refresh may have ended already, and then `fin` has been emitted and won't come again.
    if (!r->terminado) co_await qCoro(r.get(), &RefrescoEnCurso::fin);
    // Nothing of `this` is used past this point: it may be gone.
    if (r->error) std::rethrow_exception(r->error);
}

QCoro::Task<void> SupabaseAuth::ejecutarRefresco(QPointer<SupabaseAuth> self,
                                                 std::shared_ptr<RefrescoEnCurso> r, int generacion,
                                                 std::string refreshToken) {
    try {
        AuthSession nueva = co_await pedirRefresco(self->http_, refreshToken, self->sesion_);
        // A sign-out or new sign-in during the request raised the number; the tokens that arrive
        // are then dropped instead of bringing an ended session back.
        if (self && self->generacion_ == generacion) {
            self->renovarSesion(std::move(nueva));
            self->publicar_({AuthEvent::TokenRefreshed, self->sesion_});
        }
    } catch (const AuthError &) {
        // Stored, not thrown: nobody awaits this task, and refrescar() rethrows the error to each
        // caller that waited.
        r->error = std::current_exception();
        if (self && self->generacion_ == generacion) self->terminarSesion();
    } catch (...) {
        r->error = std::current_exception();
    }
    // Marked before `fin`, so a caller that still holds this refresh doesn't wait for a signal
    // already sent. refresco_ is cleared only if it still points here, since a new session may
    // have started its own refresh.
    r->terminado = true;
    if (self && self->refresco_ == r) self->refresco_.reset();
    Q_EMIT r->fin();
}

QCoro::Task<void> SupabaseAuth::asegurarVigente() {
    co_await esperarInicio();
    if (!sesion_) co_return;
    // With 8 s left it refreshes first; with 11 s left the request goes out with the present
    // token.
    if (Clock::actual().now().msecsTo(sesion_->expiresAt) > kMargenMs) co_return;
    try {
        co_await refrescar();
    } catch (const BackendError &e) {
        qCWarning(lcBackendAuth, "No se pudo renovar la sesión: %s", e.what());
    }
}

QCoro::Task<void> SupabaseAuth::bucleRefresco(QPointer<SupabaseAuth> self, int generacion) {
    int fallos = 0;
    while (self && self->generacion_ == generacion && self->sesion_) {
        // A token with 3600 s left waits 3540 s. With 60 s or less left the wait is zero or
        // negative, and the refresh comes at once.
        std::chrono::milliseconds espera =
            fallos > 0 ? esperaTrasFallo(fallos)
                       : std::chrono::milliseconds(
                             Clock::actual().now().msecsTo(self->sesion_->expiresAt)) -
                             kAntelacion;
        if (espera.count() > 0) co_await Clock::actual().esperar(espera, &self->finGeneracion_);
        if (!self || self->generacion_ != generacion || !self->sesion_) co_return;
        // Refreshed meanwhile (by a request that found the token about to expire).
        if (fallos == 0 &&
            Clock::actual().now().msecsTo(self->sesion_->expiresAt) > kAntelacion.count())
            continue;
        try {
            co_await self->refrescar();
            fallos = 0;
        } catch (const AuthError &) {
            co_return;  // the session has ended
        } catch (const BackendError &e) {
            ++fallos;
            qCWarning(lcBackendAuth, "No se pudo renovar la sesión (intento %d): %s", fallos,
                      e.what());
        }
    }
}

void SupabaseAuth::ponerSesion(AuthSession s) {
    sesion_ = std::move(s);
    // The number goes up before the wait is cut, so that the old loop sees it on waking. Dropping
    // refresco_ keeps callers of the new session from joining a refresh of the one before.
    ++generacion_;
    finGeneracion_.cortar();
    refresco_.reset();
    guardar();
    bucleRefresco(QPointer<SupabaseAuth>(this), generacion_);
}

// The number stays as it is: the loop may be the one awaiting this refresh, and a new number would
// end it with no other loop to take over.
void SupabaseAuth::renovarSesion(AuthSession s) {
    sesion_ = std::move(s);
    guardar();
}

void SupabaseAuth::terminarSesion() {
    // The session is cleared before SignedOut is published, so a listener that asks for token()
    // already gets the public key.
    sesion_.reset();
    ++generacion_;
    finGeneracion_.cortar();
    refresco_.reset();
    guardada_.borrar();
    publicar_({AuthEvent::SignedOut, std::nullopt});
}

void SupabaseAuth::guardar() {
    if (!sesion_) return;
    try {
        // A failed write is only logged: the session goes on in memory, but the device may be left
        // without a current copy.
        guardada_.guardar(sesionAJson(*sesion_));
    } catch (const std::exception &e) {
        qCWarning(lcBackendAuth, "No se pudo guardar la sesión en el dispositivo: %s", e.what());
    }
}

}  // namespace qx::supabase

#pragma once
// The company account's session: sign-in with e-mail and password, loading the account
// of the session the backend holds (its employee row, company and settings, merged
// with this device's printers), and sign-out. The one place that talks to the
// backend's authentication and reads the account's employee row.

#include "core/backend/backend.h"
#include "core/platform/clock.h"
#include "core/util/tareas.h"
#include "shared/models/qx_user.h"
#include "shared/models/tenant_config.h"
#include "shared/services/local_config_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// ---------------------------------------------------------------- time limits

// A call that did not answer within its time limit.
class TiempoAgotado : public std::runtime_error {
public:
    TiempoAgotado() : std::runtime_error("Tiempo de espera agotado") {}
};

namespace detalle {
// The calls left behind by a time limit that still run, in this process.
int &abandonadasEnCurso();

struct Carrera {
    bool terminada = false;
    bool agotado = false;
    bool abandonada = false;  // the limit passed first: the call runs on, counted
    std::exception_ptr error;
    std::coroutine_handle<> espera;
    // Ends the wait for the limit once the call has answered.
    CorteEspera finReloj;
    void terminar() {
        if (terminada) return;
        terminada = true;
        finReloj.cortar();
        if (espera) std::exchange(espera, {}).resume();
    }
};
struct EsperaCarrera {
    std::shared_ptr<Carrera> c;
    bool await_ready() const noexcept { return c->terminada; }
    void await_suspend(std::coroutine_handle<> h) noexcept { c->espera = h; }
    void await_resume() const noexcept {}
};
}  // namespace detalle

// The calls a time limit left behind (see conLimiteTiempo) that have not ended yet.
int llamadasAbandonadas();

// Runs the event loop until every call a time limit left behind has ended, or until
// `limite` has passed; whether none is left. Whoever owns the backend calls it before the
// backend goes, so that no such call wakes into a destroyed backend.
bool esperarLlamadasAbandonadas(std::chrono::milliseconds limite);

// Awaits `llamada` for at most `limite`, measured by the injectable clock. When the
// limit passes first, throws TiempoAgotado; the call runs on, counted among the
// abandoned calls until it ends, and its answer (or failure) is dropped: it reaches
// nobody. A call that has already answered when the limit is looked at wins, so under a
// FakeClock (whose waits end at once) only a call that really suspends runs out of time.
template <typename T>
QCoro::Task<T> conLimiteTiempo(QCoro::Task<T> llamada, std::chrono::milliseconds limite) {
    auto carrera = std::make_shared<detalle::Carrera>();
    auto valor = std::make_shared<std::optional<T>>();
    auto correr = [](QCoro::Task<T> t, std::shared_ptr<detalle::Carrera> c,
                     std::shared_ptr<std::optional<T>> v) -> QCoro::Task<void> {
        try {
            T r = co_await std::move(t);
            if (!c->terminada) v->emplace(std::move(r));
        } catch (...) {
            if (!c->terminada) c->error = std::current_exception();
        }
        if (c->abandonada) --detalle::abandonadasEnCurso();
        c->terminar();
    };
    auto reloj = [](std::chrono::milliseconds ms,
                    std::shared_ptr<detalle::Carrera> c) -> QCoro::Task<void> {
        co_await Clock::actual().esperar(ms, &c->finReloj);
        if (!c->terminada) {
            c->agotado = true;
            c->abandonada = true;
            ++detalle::abandonadasEnCurso();
            c->terminar();
        }
    };
    sinEsperar(correr(std::move(llamada), carrera, valor));
    if (!carrera->terminada) sinEsperar(reloj(limite, carrera));
    if (!carrera->terminada) {
        detalle::EsperaCarrera espera{carrera};
        co_await espera;
    }
    if (carrera->agotado) throw TiempoAgotado();
    if (carrera->error) std::rethrow_exception(carrera->error);
    co_return std::move(**valor);
}

// ---------------------------------------------------------------- session

// The user of the backend's current session, as the session holders keep it.
struct UsuarioSesion {
    std::string id;
    std::string email;
    bool operator==(const UsuarioSesion &) const = default;
};

// The outcome of a sign-in or a session load.
struct LoginResult {
    std::optional<QXUser> user;
    std::optional<TenantConfig> tenantConfig;
    std::optional<std::string> error;
};

// The maker's support account, from the start-up settings.
struct CuentaSoporte {
    std::string email;   // compared without regard to case; empty: there is none
    std::string nombre;  // the first name it enters under when its row cannot be read
};

class AuthService {
public:
    static constexpr std::chrono::milliseconds kLimiteEmpleado{10000};
    static constexpr std::chrono::milliseconds kLimiteLogin{15000};
    static inline const char *const kSinRespuesta =
        "Sin respuesta del servidor. Comprueba tu conexión.";

    AuthService(Backend &backend, Preferencias &preferencias, CuentaSoporte soporte);

    QCoro::Task<LoginResult> login(std::string email, std::string password);
    QCoro::Task<LoginResult> cargarSesionActiva();
    QCoro::Task<void> logout();

    // Calls `manejador` with the session user of every authentication event (none when
    // signed out); the latest state is delivered at once. Ends with `contexto`.
    QMetaObject::Connection
    authStateChanges(QObject *contexto,
                     std::function<void(std::optional<UsuarioSesion>)> manejador);

    bool esCuentaSoporte(const std::string &email) const;
    static UserRole mapRol(const Json &valor);
    static std::string traducirError(const std::string &mensaje);

    Backend &backend() { return backend_; }

private:
    QCoro::Task<LoginResult> cargarUsuario(std::string userId, std::string email);
    QXUser cuentaSoporteSintetica(const std::string &userId, const std::string &email) const;
    // Merges this device's printers into `config` (first sign-in on the device: copies
    // the company's printers to it). Throws on a failed write.
    TenantConfig conciliarImpresoras(const std::string &empresaId, TenantConfig config);

    Backend &backend_;
    Preferencias &prefs_;
    CuentaSoporte soporte_;
};

// The seven printer fields of the company settings replaced by the device's values,
// each only where the device has one (the remote-printing values are not merged).
TenantConfig fusionarImpresoras(TenantConfig config, const LocalPrinterConfig &local);

}  // namespace qx

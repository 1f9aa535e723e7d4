/*
 * Sends network requests and opens WebSockets through a module loaded on first use. enviar()
 * starts a request and suspends its coroutine; the module's callback stores the answer in a shared
 * wait and resumes it. Closing the client ends the wait with a failure answer, and destroying the
 * coroutine abandons the request. Without the module, requests get a failure answer and a socket
 * reports its error through its events.
 */
#include "core/platform/red.h"

#include "core/platform/modulo_del_programa.h"
#include "core/platform/red_modulo.h"

#include <QTimer>

#include <coroutine>

namespace qx {

namespace {

struct ModuloRed {
    modulo_red::CrearPeticiones peticiones = nullptr;
    modulo_red::CrearSocket socket = nullptr;
    modulo_red::ComprobarCredenciales credenciales = nullptr;
    QString error;
};

ModuloRed cargarModuloRed() {
    const ModuloDelPrograma cargado = cargarModuloDelPrograma(
        QStringLiteral(QUEXAL_NOMBRE_MODULO_RED),
        {QStringLiteral("qx_red_peticiones"), QStringLiteral("qx_red_socket"),
         QStringLiteral("qx_red_credenciales")},
        QStringLiteral("el módulo de red"));
    ModuloRed m;
    m.error = cargado.error;
    if (cargado.funciones.isEmpty()) return m;
    // The indexes follow the order of the names asked for above; change both together.
    m.peticiones = reinterpret_cast<modulo_red::CrearPeticiones>(cargado.funciones[0]);
    m.socket = reinterpret_cast<modulo_red::CrearSocket>(cargado.funciones[1]);
    m.credenciales = reinterpret_cast<modulo_red::ComprobarCredenciales>(cargado.funciones[2]);
    return m;
}

const ModuloRed &moduloRed() {
    // Loaded once; a failure is kept too, so it is not tried again until the program restarts.
    static const ModuloRed m = cargarModuloRed();
    return m;
}

// The answer of a request its client ended (ClienteRed::cerrar).
RespuestaRed respuestaCerrada() {
    RespuestaRed r;
    r.fallo = FalloRed::red;
    r.textoError = QStringLiteral("la conexión se ha cerrado");
    return r;
}

RespuestaRed respuestaSinModulo() {
    RespuestaRed r;
    r.fallo = FalloRed::red;
    r.textoError = textoSinModuloRed();
    return r;
}

// The answer the module gives later, and the coroutine waiting for it.
struct EsperaRespuestaRed {
    std::optional<RespuestaRed> respuesta;
    std::coroutine_handle<> esperando;
};

// Awaits the answer. Trivially copied (g++ 12 may destroy a temporary of a co_await
// expression twice): the waiting coroutine keeps the wait alive.
struct EsperadorRespuestaRed {
    EsperaRespuestaRed *espera;
    // True when the callback ran before the wait began; the coroutine then goes on without
    // suspending.
    bool await_ready() const noexcept { return espera->respuesta.has_value(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { espera->esperando = h; }
    RespuestaRed await_resume() { return std::move(*espera->respuesta); }
};

// When the waiting coroutine is destroyed before the answer, the request is abandoned so
// that it never resumes a coroutine that is gone.
struct GuardaEnvioRed {
    std::shared_ptr<EsperaRespuestaRed> espera;
    std::shared_ptr<modulo_red::Envio> envio;
    GuardaEnvioRed(std::shared_ptr<EsperaRespuestaRed> e, std::shared_ptr<modulo_red::Envio> en)
        : espera(std::move(e)), envio(std::move(en)) {}
    GuardaEnvioRed(const GuardaEnvioRed &) = delete;
    GuardaEnvioRed &operator=(const GuardaEnvioRed &) = delete;
    ~GuardaEnvioRed() {
        // The handle is cleared first, so that even a late callback finds nothing to resume. Once
        // an answer is stored, there is nothing to abandon.
        if (!espera->respuesta && envio) {
            espera->esperando = {};
            envio->abandonar();
        }
    }
};

}  // namespace

// A request waiting for its answer, as its client knows it: both parts belong to the
// waiting coroutine, which may be gone.
struct ClienteRed::Pendiente {
    std::weak_ptr<EsperaRespuestaRed> espera;
    std::weak_ptr<modulo_red::Envio> envio;
};

// The first match wins; a missing header and an empty one both give an empty value.
QByteArray cabeceraRed(const CabecerasRed &cabeceras, const QByteArray &nombre) {
    for (const auto &[n, v] : cabeceras)
        if (n.compare(nombre, Qt::CaseInsensitive) == 0) return v;
    return {};
}

QString textoSinModuloRed() {
    return QStringLiteral("falta el módulo de red de Quexal; vuelva a instalar el programa");
}

QString errorModuloRed() { return moduloRed().error; }

// The flag covers a cancel before the request has started: enviar() sees it and cancels right
// after starting.
void ObservadorRed::cancelar() {
    cancelado_ = true;
    if (envio_) envio_->cancelar();
}

ClienteRed::ClienteRed() = default;

ClienteRed::~ClienteRed() {
    if (impl_) impl_->soltar();
}

// cerrado_ is set first, so a request sent by a resumed coroutine gets the closed answer at once.
// The list is moved out and the loop uses nothing else of the client, which a resumed coroutine
// may destroy. Entries whose coroutine is gone or already has its answer are skipped.
void ClienteRed::cerrar() {
    cerrado_ = true;
    const auto pendientes = std::exchange(pendientes_, {});
    for (const auto &p : pendientes) {
        const std::shared_ptr<EsperaRespuestaRed> espera = p->espera.lock();
        if (!espera || espera->respuesta) continue;
        if (const auto envio = p->envio.lock()) envio->abandonar();
        espera->respuesta = respuestaCerrada();
        if (auto h = std::exchange(espera->esperando, {})) h.resume();
    }
}

// observador may be null; otherwise it must live until the answer arrives, as it is used again
// after the wait.
QCoro::Task<RespuestaRed> ClienteRed::enviar(PeticionRed peticion, ObservadorRed *observador) {
    if (cerrado_) co_return respuestaCerrada();
    if (!impl_) {
        const ModuloRed &m = moduloRed();
        if (!m.peticiones) co_return respuestaSinModulo();
        impl_ = m.peticiones();
    }
    auto espera = std::make_shared<EsperaRespuestaRed>();
    // The callback holds its own share of the wait, so it can store an answer even when the
    // coroutine is gone. The handle is taken out before resuming, so it cannot be resumed twice.
    std::shared_ptr<modulo_red::Envio> envio =
        impl_->enviar(peticion, observador, [espera](RespuestaRed r) {
            espera->respuesta = std::move(r);
            if (auto h = std::exchange(espera->esperando, {})) h.resume();
        });
    if (observador) {
        observador->envio_ = envio;
        if (observador->cancelado_) envio->cancelar();
    }
    // Nothing of this client is used after the wait: it may be gone by then.
    std::erase_if(pendientes_, [](const auto &p) { return p->espera.expired(); });
    pendientes_.push_back(std::make_shared<Pendiente>(Pendiente{espera, envio}));
    const GuardaEnvioRed guarda(espera, envio);
    RespuestaRed r = co_await EsperadorRespuestaRed{espera.get()};
    if (observador) observador->envio_.reset();
    co_return r;
}

CredencialesTls comprobarCredencialesTls(const QByteArray &cadenaPem, const QByteArray &clavePem) {
    const ModuloRed &m = moduloRed();
    return m.credenciales ? m.credenciales(cadenaPem, clavePem) : CredencialesTls::legibles;
}

// ---------------------------------------------------------------- WebSocket

ConexionWebSocket::ConexionWebSocket(EventosWebSocket eventos)
    : eventos_(std::make_shared<EventosWebSocket>(std::move(eventos))) {}

ConexionWebSocket::~ConexionWebSocket() {
    if (impl_) impl_->soltar();
}

void ConexionWebSocket::abrir(const QUrl &url) {
    if (!impl_) {
        const ModuloRed &m = moduloRed();
        if (!m.socket) {
            // Reported from the event loop, as a socket's own error would be.
            std::weak_ptr<EventosWebSocket> eventos = eventos_;
            // The weak reference keeps the timer silent if the connection or its events are gone
            // by then.
            QTimer::singleShot(0, [eventos] {
                if (auto e = eventos.lock(); e && e->alFallar)
                    e->alFallar(textoSinModuloRed(), false);
            });
            return;
        }
        impl_ = m.socket(eventos_);
    }
    impl_->abrir(url);
}

// Until abrir() has made a socket, this, cerrar() and abortar() do nothing.
void ConexionWebSocket::enviarTexto(const QString &texto) {
    if (impl_) impl_->enviarTexto(texto);
}

void ConexionWebSocket::cerrar() {
    if (impl_) impl_->cerrar();
}

void ConexionWebSocket::abortar() {
    if (impl_) impl_->abortar();
}

// Drops the share held here and has the socket forget the events it was given. A failure still
// queued by abrir() goes silent too, as its weak reference expires.
void ConexionWebSocket::olvidarEventos() {
    eventos_.reset();
    if (impl_) impl_->olvidarEventos();
}

}  // namespace qx

#pragma once
// HTTP(S) requests and WebSocket connections. Qt's network stack lives in a module
// (quexal_red, beside the program) loaded the first time a request is sent or a socket
// opened, so that a start that sends nothing does without it and its libraries. When the
// module cannot be loaded, a request ends as a network failure saying so, and a socket
// reports an error; nothing crashes.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qx {

namespace modulo_red {
class Peticiones;
class Envio;
class Socket;
}  // namespace modulo_red

using CabecerasRed = QList<std::pair<QByteArray, QByteArray>>;

// The value of header `nombre` (any case), empty when absent.
QByteArray cabeceraRed(const CabecerasRed &cabeceras, const QByteArray &nombre);

enum class RedireccionesRed {
    noSeguir,           // a 3xx is the answer
    sinBajarSeguridad,  // followed, never from https to http
};

// A client certificate for mutual TLS. With it the server is always verified and only
// TLS 1.2 or later is spoken.
struct TlsClienteRed {
    QByteArray cadenaPem;              // the certificate and its chain
    QByteArray clavePem;               // its private key (RSA, EC or DSA)
    QList<QByteArray> autoridadesPem;  // authorities trusted besides the platform's
};

struct PeticionRed {
    QByteArray metodo = "GET";
    QUrl url;
    CabecerasRed cabeceras;
    QByteArray cuerpo;
    RedireccionesRed redirecciones = RedireccionesRed::sinBajarSeguridad;
    bool http2 = true;
    std::chrono::milliseconds limiteSinTrafico{0};  // 0: none
    std::optional<TlsClienteRed> tls;
};

enum class FalloRed {
    ninguno,
    red,            // no answer: refused, unreachable, cut, cancelled by the caller
    tiempoAgotado,  // the time limit without traffic passed
    tls,            // the secure connection failed
};

struct RespuestaRed {
    std::optional<int> estado;  // the HTTP status, when an answer came
    CabecerasRed cabeceras;
    QByteArray cuerpo;  // empty when an observer took it in pieces
    FalloRed fallo = FalloRed::ninguno;
    // The answer came with an error status (4xx, 5xx): not a failure of the exchange.
    bool estadoDeError = false;
    QString textoError;      // the network layer's words for a failure or error status
    QStringList erroresTls;  // the certificate checks that failed
    bool cifrada = false;

    bool sinError() const { return fallo == FalloRed::ninguno && !estadoDeError; }
};

// Follows a request while it runs, for callers that need it (progress, size limits,
// phases of a time limit). Called from the event loop; cancelar() ends the request,
// which then answers as a network failure.
class ObservadorRed {
public:
    std::function<void()> alCifrar;  // the TLS handshake succeeded
    // The head of the answer arrived (again after a redirect); estado empty when none.
    std::function<void(std::optional<int> estado, const CabecerasRed &cabeceras)> alCabeceras;
    // When set, the body arrives here in pieces and the answer carries none.
    std::function<void(const QByteArray &trozo)> alRecibir;

    void cancelar();

private:
    friend class ClienteRed;
    std::shared_ptr<modulo_red::Envio> envio_;
    bool cancelado_ = false;
};

// A set of connections reused between requests. Loads the module on the first request.
class ClienteRed {
public:
    ClienteRed();
    ~ClienteRed();
    ClienteRed(const ClienteRed &) = delete;
    ClienteRed &operator=(const ClienteRed &) = delete;

    // Never throws: a failure comes back in the answer.
    QCoro::Task<RespuestaRed> enviar(PeticionRed peticion, ObservadorRed *observador = nullptr);

    // Ends every request still waiting at once, each with a network failure (its
    // coroutine goes on now, while its owner still exists), and answers every later
    // request so without sending it. The owner calls it first thing when it goes.
    void cerrar();

private:
    struct Pendiente;
    modulo_red::Peticiones *impl_ = nullptr;
    bool cerrado_ = false;
    std::vector<std::shared_ptr<Pendiente>> pendientes_;
};

enum class CredencialesTls { legibles, certificadoIlegible, claveIlegible };
// Whether a client certificate and key given in PEM can be read (legibles when the module
// is missing: the request then fails saying so).
CredencialesTls comprobarCredencialesTls(const QByteArray &cadenaPem, const QByteArray &clavePem);

struct EventosWebSocket {
    std::function<void()> alConectar;
    std::function<void(const QString &texto)> alRecibirTexto;
    std::function<void(int codigo, const QString &motivo)> alCerrar;
    // `conectada`: the socket is still open after the error.
    std::function<void(const QString &error, bool conectada)> alFallar;
};

// One WebSocket connection. Its events come from the event loop; it may be destroyed
// from inside one of them.
class ConexionWebSocket {
public:
    explicit ConexionWebSocket(EventosWebSocket eventos);
    ~ConexionWebSocket();
    ConexionWebSocket(const ConexionWebSocket &) = delete;
    ConexionWebSocket &operator=(const ConexionWebSocket &) = delete;

    void abrir(const QUrl &url);
    void enviarTexto(const QString &texto);
    void cerrar();   // the closing handshake
    void abortar();  // drops the connection at once
    // No event arrives any more.
    void olvidarEventos();

private:
    std::shared_ptr<EventosWebSocket> eventos_;
    modulo_red::Socket *impl_ = nullptr;
};

// The failure's text when the module is missing.
QString textoSinModuloRed();
// Why the module could not be loaded (empty when it was, or was not tried yet).
QString errorModuloRed();

}  // namespace qx

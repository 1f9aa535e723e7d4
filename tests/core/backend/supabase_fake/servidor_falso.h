/*
 * Runs a scripted HTTP and realtime server, plus helpers that run coroutine tasks to their end, on
 * the test's own event loop. Bytes go from aceptar to leer, which either hands the socket to the
 * WebSocket server or cuts out whole requests; contestar then picks an answer and escribir sends
 * it and closes. Realtime messages are recorded and answered in aceptarWs. Nothing moves unless
 * events are processed, so a test sets its rules, starts the client and waits with completar or
 * esperarQue. Recorded requests and messages pile up for the server's whole life.
 */
#pragma once
// A loopback stand-in for the hosted service, inside the test process: a QTcpServer on
// 127.0.0.1 (port chosen by the system) that speaks enough HTTP/1.1 to record every
// request (method, path, decoded query, headers, body) and answer from a script, and
// hands WebSocket upgrade requests on the same port to a QWebSocketServer that speaks
// the realtime channels protocol: it records every message, answers joins and
// heartbeats (unless told not to), and can push changes and broadcasts or drop the
// connection.
//
// Header-only so that several test files can share it.

#include "core/backend/supabase/supabase_config.h"
#include "core/util/json.h"
#include "support/comparar_json.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qxtest::supabase_fake {

using qx::Json;

// ---------------------------------------------------------------- waiting in tests

// Processes events until `condicion` holds or `ms` pass; returns whether it held.
inline bool esperarQue(const std::function<bool()> &condicion, int ms = 5000) {
    QDeadlineTimer limite(ms);
    // The condition is checked before the limit, so one that already holds succeeds even with ms
    // 0, and one that comes true in the last round still counts.
    while (!condicion()) {
        if (limite.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Shared between envolver, which fills it in, and the test, which reads it. Once hecho is true,
// either valor or error is set; before that neither should be relied on.
template <typename T> struct Resultado {
    std::optional<T> valor;
    std::exception_ptr error;
    bool hecho = false;
};
// Same role for tasks without a value, since std::optional can't hold void.
struct ResultadoVacio {
    std::exception_ptr error;
    bool hecho = false;
};

template <typename T>
QCoro::Task<void> envolver(QCoro::Task<T> tarea, std::shared_ptr<Resultado<T>> r) {
    // The task and the state are taken by value, so both live in this coroutine's frame even if
    // the caller has stopped waiting. A failure is stored rather than thrown because nobody awaits
    // this wrapper.
    try {
        r->valor = co_await std::move(tarea);
    } catch (...) {
        r->error = std::current_exception();
    }
    // Set last, on both paths, because waiters take it as the sign that valor or error is ready.
    r->hecho = true;
}
inline QCoro::Task<void> envolver(QCoro::Task<void> tarea, std::shared_ptr<ResultadoVacio> r) {
    try {
        co_await std::move(tarea);
    } catch (...) {
        r->error = std::current_exception();
    }
    r->hecho = true;
}

// A type of its own lets a test tell a task that never ended from one that ended with a failure.
struct TiempoDePruebaAgotado : std::runtime_error {
    TiempoDePruebaAgotado() : std::runtime_error("la tarea no terminó a tiempo") {}
};

// Runs the task to completion within `ms` and returns its value (or rethrows its
// failure); throws TiempoDePruebaAgotado when it doesn't finish in time.
template <typename T> T completar(QCoro::Task<T> &&tarea, int ms = 5000) {
    // The state is on the heap because, after a timeout, this function is gone while the task may
    // still finish and write to it.
    auto r = std::make_shared<Resultado<T>>();
    envolver(std::move(tarea), r);
    if (!esperarQue([&] { return r->hecho; }, ms)) throw TiempoDePruebaAgotado();
    // The error must be looked at before the value: after a failure valor is empty and can't be
    // dereferenced.
    if (r->error) std::rethrow_exception(r->error);
    return std::move(*r->valor);
}
inline void completar(QCoro::Task<void> &&tarea, int ms = 5000) {
    auto r = std::make_shared<ResultadoVacio>();
    envolver(std::move(tarea), r);
    if (!esperarQue([&] { return r->hecho; }, ms)) throw TiempoDePruebaAgotado();
    if (r->error) std::rethrow_exception(r->error);
}

// Starts the task and leaves it running; the returned state says when it ends.
template <typename T> std::shared_ptr<Resultado<T>> lanzar(QCoro::Task<T> &&tarea) {
    auto r = std::make_shared<Resultado<T>>();
    // A failure stays silent in error until the test looks at it; wait for hecho with esperarQue
    // first.
    envolver(std::move(tarea), r);
    return r;
}
inline std::shared_ptr<ResultadoVacio> lanzar(QCoro::Task<void> &&tarea) {
    auto r = std::make_shared<ResultadoVacio>();
    envolver(std::move(tarea), r);
    return r;
}

// ---------------------------------------------------------------- HTTP

struct Peticion {
    QByteArray metodo;
    QByteArray rutaCruda;                     // as sent (percent-encoded)
    QString ruta;                             // decoded
    QByteArray consultaCruda;                 // as sent
    QList<QPair<QString, QString>> consulta;  // decoded ("+" read as a blank, as the service does)
    QMap<QByteArray, QByteArray> cabeceras;   // names in lower case
    QByteArray cuerpo;

    // Gives the first value when a name is repeated: for "f=gte.1&f=lt.5" it is "gte.1", and the
    // rest must be read from consulta. An absent name and an empty value look alike here;
    // tieneParametro tells them apart.
    QString parametro(const QString &clave) const {
        for (const auto &[k, v] : consulta)
            if (k == clave) return v;
        return {};
    }
    bool tieneParametro(const QString &clave) const {
        for (const auto &kv : consulta)
            if (kv.first == clave) return true;
        return false;
    }
    QByteArray cabecera(const QByteArray &nombre) const {
        // Names are stored in lower case by leer, so the one asked for is lowered too. An absent
        // header gives an empty value.
        return cabeceras.value(nombre.toLower());
    }
    Json json() const {
        // Parsing without exceptions: an empty or malformed body gives a discarded value, to be
        // checked with is_discarded.
        return Json::parse(cuerpo.constBegin(), cuerpo.constEnd(), nullptr, false);
    }
};

// The functions below fill the fields by position, so a change in their order must be carried over
// to them.
struct Respuesta {
    int estado = 200;
    QByteArray cuerpo;
    QByteArray tipo = "application/json";
    bool colgar = false;  // never answer
    int retrasoMs = 0;    // answer after this long

    static Respuesta json(int estado, const Json &cuerpo) {
        return Respuesta{estado, QByteArray::fromStdString(cuerpo.dump()), "application/json",
                         false, 0};
    }
    // The empty type makes escribir leave out the Content-Type line.
    static Respuesta vacia(int estado = 204) { return Respuesta{estado, {}, {}, false, 0}; }
    // The status 0 is never sent, because contestar returns as soon as it sees colgar.
    static Respuesta colgada() { return Respuesta{0, {}, {}, true, 0}; }
    // Returns a delayed copy and leaves the original as it was, so it can be chained:
    // Respuesta::vacia().tras(200).
    Respuesta tras(int ms) const {
        Respuesta r = *this;
        r.retrasoMs = ms;
        return r;
    }
};

inline QString decodificarComponente(QByteArray texto) {
    // The plus signs are replaced before the percent codes are decoded, so an encoded plus
    // survives: "a+b%2Bc" becomes "a b+c".
    texto.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(texto));
}

inline QByteArray razon(int estado) {
    switch (estado) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 500:
        return "Internal Server Error";
    default:
        // Any other code gets this text, including the 501 that contestar sends when no answer was
        // prepared.
        return "Status";
    }
}

// The signal handlers hold a pointer to this object, so it must stay in place and outlive the
// event processing that serves its clients.
class ServidorFalso {
public:
    // Answer to a realtime message; nullopt: no answer.
    using ManejadorWs = std::function<std::optional<Json>(const Json &mensaje)>;

    // With `tls`, the server speaks HTTPS (requests only, no realtime) with that
    // configuration's certificate and key.
    explicit ServidorFalso(std::optional<QSslConfiguration> tls = std::nullopt)
        : ws_(QStringLiteral("falso"), QWebSocketServer::NonSecureMode), https_(tls.has_value()) {
        if (tls) {
            auto *ssl = new QSslServer;
            ssl->setSslConfiguration(*tls);
            ssl->setHandshakeTimeout(5000);
            tcp_.reset(ssl);
        } else {
            tcp_ = std::make_unique<QTcpServer>();
        }
        // Port 0 asks the system for a free one, so several servers can run at once; url() tells
        // which it was.
        if (!tcp_->listen(QHostAddress::LocalHost, 0))
            throw std::runtime_error("no se pudo escuchar en 127.0.0.1");
        // A TLS connection is handed over once its handshake is done.
        auto aceptarTodas = [this] {
            while (QTcpSocket *s = tcp_->nextPendingConnection()) aceptar(s);
        };
        // QSslServer can announce newConnection while the handshake is still under way, when there
        // is no socket to take from the queue yet.
        if (https_)
            QObject::connect(tcp_.get(), &QTcpServer::pendingConnectionAvailable, aceptarTodas);
        else
            QObject::connect(tcp_.get(), &QTcpServer::newConnection, aceptarTodas);
        // ws_ never listens by itself; its connections are the sockets that leer passes to it, and
        // they appear here once the upgrade is done.
        QObject::connect(&ws_, &QWebSocketServer::newConnection, [this] {
            while (QWebSocket *c = ws_.nextPendingConnection()) aceptarWs(c);
        });
    }
    ~ServidorFalso() {
        for (auto &c : clientes_)
            if (c) c->abort();
    }
    ServidorFalso(const ServidorFalso &) = delete;
    ServidorFalso &operator=(const ServidorFalso &) = delete;

    QUrl url() const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                        .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(tcp_->serverPort()));
    }

    // Adds a scripted answer for (method, decoded path): used `veces` times (-1: always).
    // Rules are tried in the order they were added; the first with uses left answers.
    void responder(const QByteArray &metodo, const QString &ruta, Respuesta r, int veces = 1) {
        // Several rules for one method and path play in sequence: a 500 with one use followed by a
        // 200 with -1 fails the first request and serves the later ones. A rule with -1 hides
        // those added after it for the same pair.
        reglas_.push_back({metodo, ruta, std::move(r), veces});
    }
    // Asked first, for every request; nullopt: go on with the rules.
    std::function<std::optional<Respuesta>(const Peticion &)> manejador;

    const QList<Peticion> &peticiones() const { return peticiones_; }
    // Compares the decoded path without the query. The list is a copy, so it doesn't grow while
    // the test goes on.
    QList<Peticion> peticionesA(const QString &ruta) const {
        QList<Peticion> salida;
        for (const auto &p : peticiones_)
            if (p.ruta == ruta) salida.push_back(p);
        return salida;
    }
    bool esperarPeticiones(int n, int ms = 5000) {
        // Counts every request since the server started, whatever its path, so n is a total and
        // not the number still to come.
        return esperarQue([&] { return peticiones_.size() >= n; }, ms);
    }

    // ------------------------------------------------------------ realtime

    bool responderUniones = true;  // answer phx_join with status `estadoUnion`
    // Any other status lets a test play a refused join.
    QString estadoUnion = QStringLiteral("ok");
    bool responderLatidos = true;
    // Read when each upgrade request arrives, so turning it on leaves the open connections alone;
    // cortar drops those.
    bool rechazarWs = false;  // answer upgrade requests with 503
    int rechazosWs() const { return rechazosWs_; }
    // A nullopt falls back to the automatic answers, so this alone can't keep a join or a
    // heartbeat unanswered; the flags above do that.
    ManejadorWs manejadorWs;  // asked first for every message

    const QList<Json> &mensajes() const { return mensajes_; }
    QList<Json> mensajesDe(const QString &evento, const QString &topic = {}) const {
        QList<Json> salida;
        for (const auto &m : mensajes_)
            if (m.value("event", "") == evento.toStdString() &&
                (topic.isEmpty() || m.value("topic", "") == topic.toStdString()))
                salida.push_back(m);
        return salida;
    }
    // Counts accepted connections and never goes down, which shows reconnections; clientesAbiertos
    // gives those open now.
    int conexionesWs() const { return conexionesWs_; }
    QList<QUrl> direccionesWs() const { return direccionesWs_; }
    int clientesAbiertos() const {
        int n = 0;
        // A closed client's pointer turns null once Qt deletes it, and until then its state tells
        // it apart, so both are checked.
        for (const auto &c : clientes_)
            if (c && c->state() == QAbstractSocket::ConnectedState) ++n;
        return n;
    }
    // Sends a message to every connected client.
    void enviar(const Json &mensaje) {
        for (auto &c : clientes_)
            if (c && c->state() == QAbstractSocket::ConnectedState)
                c->sendTextMessage(QString::fromStdString(mensaje.dump()));
    }
    void enviarCambio(const QString &topic, const QString &tipo, const QString &tabla,
                      const Json &record, const Json &oldRecord = Json::object()) {
        Json data{{"schema", "public"},
                  {"table", tabla.toStdString()},
                  {"commit_timestamp", "2025-01-01T12:00:00Z"},
                  {"type", tipo.toStdString()},
                  {"record", record},
                  {"old_record", oldRecord},
                  {"columns", Json::array()},
                  {"errors", nullptr}};
        // The id 1 is the one respuestaA gives to the first change subscription of a join, so the
        // change is addressed to that one and not to a second or later one.
        enviar(Json{{"topic", topic.toStdString()},
                    {"event", "postgres_changes"},
                    {"payload", Json{{"ids", Json::array({1})}, {"data", data}}},
                    {"ref", nullptr}});
    }
    void enviarBroadcast(const QString &topic, const QString &evento, const Json &carga) {
        // The outer event is the fixed word "broadcast"; the caller's event name and data travel
        // one level down, inside payload.
        enviar(
            Json{{"topic", topic.toStdString()},
                 {"event", "broadcast"},
                 {"payload",
                  Json{{"type", "broadcast"}, {"event", evento.toStdString()}, {"payload", carga}}},
                 {"ref", nullptr}});
    }
    // Drops every realtime connection without a closing handshake.
    void cortar() {
        for (auto &c : clientes_)
            if (c) c->abort();
    }

private:
    // veces is the number of uses left: contestar lowers it to 0, when the rule no longer applies,
    // and leaves a negative one untouched.
    struct Regla {
        QByteArray metodo;
        QString ruta;
        Respuesta respuesta;
        int veces;
    };
    // What is known of one HTTP socket: the bytes read that don't yet make a whole request, and
    // the two signal connections that must be undone if the socket is handed to the WebSocket
    // server.
    struct Conexion {
        QPointer<QTcpSocket> socket;
        QByteArray pendiente;
        QMetaObject::Connection lectura;
        QMetaObject::Connection cierre;
    };

    void aceptar(QTcpSocket *s) {
        auto c = std::make_shared<Conexion>();
        c->socket = s;
        // The lambda holds the shared state, so it lives as long as this signal connection.
        c->lectura = QObject::connect(s, &QTcpSocket::readyRead, s, [this, c] { leer(c); });
        c->cierre = QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    }

    // Runs each time bytes arrive, which may be part of a request, a whole one or several. It
    // decides first whether the socket belongs to the WebSocket server, and otherwise gathers
    // bytes in pendiente until requests can be cut out.
    void leer(const std::shared_ptr<Conexion> &c) {
        QTcpSocket *s = c->socket;
        if (!s) return;
        // Peek first: an upgrade request must reach the WebSocket server untouched.
        const QByteArray vista =
            c->pendiente.isEmpty() ? s->peek(s->bytesAvailable()) : QByteArray();
        // Only looked at while nothing has been taken from the socket. Once pendiente holds bytes
        // the connection is plain HTTP, and what was read could no longer be handed over.
        if (!vista.isEmpty()) {
            const int fin = vista.indexOf("\r\n\r\n");
            // The header isn't complete, so the bytes stay in the socket and the next arrival
            // peeks at them again from the start.
            if (fin < 0) return;
            if (vista.left(fin).toLower().contains("upgrade: websocket")) {
                if (rechazarWs) {
                    s->readAll();
                    s->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: "
                             "close\r\n\r\n");
                    s->disconnectFromHost();
                    ++rechazosWs_;
                    return;
                }
                // Both handlers must go before the handover: leer would otherwise swallow the
                // WebSocket frames, and the socket's deletion is from now on the WebSocket
                // server's business.
                QObject::disconnect(c->lectura);
                QObject::disconnect(c->cierre);
                ws_.handleConnection(s);
                return;
            }
        }
        c->pendiente += s->readAll();
        // Goes round once for each complete request in the buffer, and leaves when the header or
        // the body of the next one is still short.
        while (true) {
            const int fin = c->pendiente.indexOf("\r\n\r\n");
            if (fin < 0) return;
            const QList<QByteArray> lineas = c->pendiente.left(fin).split('\n');
            Peticion p;
            // value() gives an empty item when a part is missing, so a malformed first line yields
            // empty fields instead of an index out of range.
            const QList<QByteArray> primera = lineas.value(0).trimmed().split(' ');
            p.metodo = primera.value(0);
            const QByteArray destino = primera.value(1);
            const int q = destino.indexOf('?');
            // For "/rest/v1/tickets?numero=eq.T1" the raw path is "/rest/v1/tickets" and the raw
            // query "numero=eq.T1".
            p.rutaCruda = q < 0 ? destino : destino.left(q);
            p.consultaCruda = q < 0 ? QByteArray() : destino.mid(q + 1);
            p.ruta = QString::fromUtf8(QByteArray::fromPercentEncoding(p.rutaCruda));
            if (!p.consultaCruda.isEmpty())
                for (const QByteArray &par : p.consultaCruda.split('&')) {
                    // Pairs are split before decoding, so an encoded "&" or "=" stays inside its
                    // value. Only the first "=" separates: "a=b=c" gives "b=c" for a, and a name
                    // without "=" gets an empty value.
                    const int igual = par.indexOf('=');
                    p.consulta.push_back(
                        {decodificarComponente(igual < 0 ? par : par.left(igual)),
                         decodificarComponente(igual < 0 ? QByteArray() : par.mid(igual + 1))});
                }
            for (int i = 1; i < lineas.size(); ++i) {
                const QByteArray linea = lineas[i].trimmed();
                // Cuts at the first colon, so a Host value keeps its port. Lines without a name
                // are skipped, and a repeated header keeps its last value.
                const int dos = linea.indexOf(':');
                if (dos > 0)
                    p.cabeceras.insert(linea.left(dos).trimmed().toLower(),
                                       linea.mid(dos + 1).trimmed());
            }
            // An absent or unreadable length counts as 0, that is, no body.
            const int largo = p.cabeceras.value("content-length", "0").toInt();
            // With a header of 100 bytes and a length of 20, 124 bytes are needed, 4 of them the
            // blank line. Nothing has been removed yet, so the header is simply parsed again when
            // more arrives.
            if (c->pendiente.size() < fin + 4 + largo) return;
            p.cuerpo = c->pendiente.mid(fin + 4, largo);
            c->pendiente.remove(0, fin + 4 + largo);
            // Recorded before answering, so requests that are left hanging or answered late are
            // counted too, and manejador already finds this one in the list.
            peticiones_.push_back(p);
            contestar(s, p);
        }
    }

    // Chooses the answer in a fixed order: the handler, then the first matching rule with uses
    // left, then a 501.
    void contestar(QTcpSocket *s, const Peticion &p) {
        std::optional<Respuesta> r;
        if (manejador) r = manejador(p);
        if (!r) {
            for (auto &regla : reglas_) {
                if (regla.veces == 0 || regla.metodo != p.metodo || regla.ruta != p.ruta) continue;
                if (regla.veces > 0) --regla.veces;
                r = regla.respuesta;
                break;
            }
        }
        if (!r) {
            // An unexpected request gets a warning and an error at once, so the test doesn't have
            // to wait for a time limit.
            qWarning("Servidor falso: sin respuesta preparada para %s %s", p.metodo.constData(),
                     qPrintable(p.ruta));
            r = Respuesta::json(501,
                                Json{{"code", "FALSO"}, {"message", "sin respuesta preparada"}});
        }
        // The socket stays open and silent, so the client has to give up by itself.
        if (r->colgar) return;
        if (r->retrasoMs > 0) {
            QPointer<QTcpSocket> guardia(s);
            Respuesta diferida = *r;
            diferida.retrasoMs = 0;
            // The socket is the timer's context, so the shot is dropped if the socket is destroyed
            // meanwhile. The answer is captured by value because r ends with this call.
            QTimer::singleShot(r->retrasoMs, s, [guardia, diferida] {
                if (guardia) escribir(guardia, diferida);
            });
            return;
        }
        escribir(s, *r);
    }

    static void escribir(QTcpSocket *s, const Respuesta &r0) {
        const Respuesta *r = &r0;
        QByteArray salida =
            "HTTP/1.1 " + QByteArray::number(r->estado) + " " + razon(r->estado) + "\r\n";
        if (!r->tipo.isEmpty()) salida += "Content-Type: " + r->tipo + "\r\n";
        salida += "Content-Length: " + QByteArray::number(r->cuerpo.size()) + "\r\n";
        salida += "Connection: close\r\n\r\n";
        salida += r->cuerpo;
        s->write(salida);
        // Qt sends what is still waiting to be written before it closes, so the answer isn't cut.
        // One answer per connection matches the "Connection: close" header.
        s->disconnectFromHost();
    }

    void aceptarWs(QWebSocket *c) {
        ++conexionesWs_;
        direccionesWs_.push_back(c->requestUrl());
        clientes_.push_back(c);
        QObject::connect(c, &QWebSocket::textMessageReceived, c, [this, c](const QString &texto) {
            Json m = Json::parse(texto.toStdString(), nullptr, false);
            // Text that isn't JSON is dropped without being recorded.
            if (m.is_discarded()) return;
            mensajes_.push_back(m);
            std::optional<Json> respuesta;
            // The message is already in mensajes_ here, and its answer takes the place of the
            // automatic ones below.
            if (manejadorWs) respuesta = manejadorWs(m);
            const std::string evento = m.value("event", "");
            if (!respuesta) {
                if (evento == "phx_join" && responderUniones)
                    respuesta = respuestaA(m, estadoUnion.toStdString());
                else if (evento == "heartbeat" && responderLatidos)
                    respuesta = respuestaA(m, "ok");
                else if (evento == "phx_leave")
                    respuesta = respuestaA(m, "ok");
            }
            if (respuesta) c->sendTextMessage(QString::fromStdString(respuesta->dump()));
        });
        QObject::connect(c, &QWebSocket::disconnected, c, &QObject::deleteLater);
    }

public:
    // Public so that a manejadorWs can build the usual reply with a status of its own. The message
    // must carry topic and ref, and a join also payload.config, because [] on a constant object
    // doesn't check that the key exists.
    static Json respuestaA(const Json &m, const std::string &estado) {
        Json respuesta = Json::object();
        if (m.value("event", "") == "phx_join") {
            Json cambios = Json::array();
            int id = 1;
            for (const auto &c : m["payload"]["config"].value("postgres_changes", Json::array())) {
                Json e = c;
                // Echoes each requested subscription with a number from 1 in the order asked: two
                // subscriptions come back with 1 and 2.
                e["id"] = id++;
                cambios.push_back(e);
            }
            respuesta["postgres_changes"] = cambios;
        }
        // ref and join_ref are copied from the message so that the client can match the reply to
        // what it sent.
        return Json{{"topic", m["topic"]},
                    {"event", "phx_reply"},
                    {"payload", Json{{"status", estado}, {"response", respuesta}}},
                    {"ref", m["ref"]},
                    {"join_ref", m.value("join_ref", Json(nullptr))}};
    }

private:
    std::unique_ptr<QTcpServer> tcp_;
    QWebSocketServer ws_;
    bool https_ = false;
    // Kept in the order added, which is the order in which contestar tries them; spent rules stay
    // in it.
    std::vector<Regla> reglas_;
    QList<Peticion> peticiones_;
    QList<Json> mensajes_;
    // Guarded pointers, since each client deletes itself after disconnecting; the entries remain
    // as nulls.
    QList<QPointer<QWebSocket>> clientes_;
    QList<QUrl> direccionesWs_;
    int conexionesWs_ = 0;
    int rechazosWs_ = 0;
};

// Settings for a client of `servidor`, with short time limits so that failures show
// quickly.
inline qx::SupabaseConfig configuracion(const ServidorFalso &servidor,
                                        const QString &carpeta = {}) {
    using namespace std::chrono_literals;
    qx::SupabaseConfig c;
    c.url = servidor.url();
    c.anonKey = "clave-publica";
    c.carpetaDatos = carpeta.toStdString();
    c.limitePeticion = 2000ms;
    c.limiteUnion = 2000ms;
    // At 25 seconds, well over the 5 that the waits above allow by default, so a test about
    // heartbeats has to lower it.
    c.intervaloLatido = 25000ms;
    c.ventanaAgrupar = 30ms;
    return c;
}

// A token answer of the auth service.
inline Json respuestaToken(const std::string &acceso, const std::string &refresco,
                           long long duraSegundos = 3600,
                           const std::string &uid = "8d0b1c2e-0000-4000-8000-000000000001",
                           const std::string &email = "caja@bar.es") {
    // Only the JSON body; wrap it in Respuesta::json to serve it. A small duraSegundos gives a
    // token that is about to expire.
    return Json{{"access_token", acceso},
                {"token_type", "bearer"},
                {"expires_in", duraSegundos},
                {"refresh_token", refresco},
                {"user", Json{{"id", uid}, {"email", email}, {"aud", "authenticated"}}}};
}

}  // namespace qxtest::supabase_fake

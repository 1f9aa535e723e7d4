// Requests and WebSockets over Qt's network stack, built as a module the program loads the
// first time it sends a request or opens a socket (core/platform/red.h): the stack and the
// libraries it brings (Kerberos, proxies, compression) are left out of a start-up that
// sends nothing. Only the types of red.h and Qt cross the boundary.

#include "core/platform/red_modulo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QWebSocket>

namespace {

using qx::CabecerasRed;
using qx::FalloRed;
using qx::ObservadorRed;
using qx::PeticionRed;
using qx::RespuestaRed;

// Tries one algorithm after another, because QSslKey must be told which kind of key the PEM holds.
// The first that parses wins; a null key comes back when none does.
QSslKey leerClaveModuloRed(const QByteArray &pem) {
    for (const QSsl::KeyAlgorithm a : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey k(pem, a, QSsl::Pem, QSsl::PrivateKey);
        if (!k.isNull()) return k;
    }
    return {};
}

QNetworkRequest peticionQt(const PeticionRed &p) {
    QNetworkRequest req(p.url);
    for (const auto &[nombre, valor] : p.cabeceras) req.setRawHeader(nombre, valor);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     p.redirecciones == qx::RedireccionesRed::noSeguir
                         ? QNetworkRequest::ManualRedirectPolicy
                         : QNetworkRequest::NoLessSafeRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (!p.http2) req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The limit counts time without traffic, not the length of the whole exchange, so a slow
    // download that keeps moving goes on. Zero or less sets no limit here.
    if (p.limiteSinTrafico.count() > 0) req.setTransferTimeout(int(p.limiteSinTrafico.count()));
    if (p.tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls.setProtocol(QSsl::TlsV1_2OrLater);
        tls.setLocalCertificateChain(QSslCertificate::fromData(p.tls->cadenaPem, QSsl::Pem));
        tls.setPrivateKey(leerClaveModuloRed(p.tls->clavePem));
        QList<QSslCertificate> autoridades;
        for (const QByteArray &pem : p.tls->autoridadesPem)
            autoridades += QSslCertificate::fromData(pem, QSsl::Pem);
        // Added to the authorities of the default configuration instead of replacing them, so
        // naming a private authority does not shut out servers signed by the usual ones.
        if (!autoridades.isEmpty()) tls.addCaCertificates(autoridades);
        req.setSslConfiguration(tls);
    }
    return req;
}

CabecerasRed cabecerasDe(const QNetworkReply *r) {
    CabecerasRed c;
    for (const auto &par : r->rawHeaderPairs()) c.append({par.first, par.second});
    return c;
}

std::optional<int> estadoDe(const QNetworkReply *r) {
    const QVariant v = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

// One request: the reply, the observer, and the answer given once.
class EnvioModulo : public qx::modulo_red::Envio {
public:
    EnvioModulo(QNetworkReply *r, ObservadorRed *o, std::function<void(RespuestaRed)> fin)
        : reply_(r), observador_(o), fin_(std::move(fin)) {}

    // Kept apart from the constructor because the connections need the shared pointer that owns
    // this object. Only the finished connection holds it strongly; the others lock a weak one. The
    // envio points at the reply without owning it, so no ownership cycle forms.
    void conectar(const std::shared_ptr<EnvioModulo> &yo) {
        QNetworkReply *r = reply_;
        std::weak_ptr<EnvioModulo> debil = yo;
        QObject::connect(r, &QNetworkReply::encrypted, r, [debil] {
            if (auto e = debil.lock(); e && e->observador_ && e->observador_->alCifrar)
                e->observador_->alCifrar();
        });
        QObject::connect(r, &QNetworkReply::metaDataChanged, r, [debil, r] {
            if (auto e = debil.lock(); e && e->observador_ && e->observador_->alCabeceras)
                e->observador_->alCabeceras(estadoDe(r), cabecerasDe(r));
        });
        QObject::connect(r, &QNetworkReply::readyRead, r, [debil] {
            if (auto e = debil.lock()) e->pasarTrozo();
        });
        QObject::connect(r, &QNetworkReply::sslErrors, r, [debil](const QList<QSslError> &es) {
            // Never ignored: the exchange fails.
            if (auto e = debil.lock())
                for (const QSslError &x : es) e->erroresTls_ << x.errorString();
        });
        // The envio lives until the answer is given: the connection holds it.
        QObject::connect(r, &QNetworkReply::finished, r, [yo] { yo->terminar(); });
    }

    void cancelar() override {
        if (!reply_) return;
        // Set before abort(), which emits finished at once and so runs terminar inside this call;
        // set afterwards, the caller's own cancellation would be taken for a timeout.
        canceladoPorQuienLlama_ = true;
        reply_->abort();
    }

    // The observer and the callback are dropped and the connections cut before abort(), so the
    // finished it emits no longer reaches terminar. Cutting them can release a strong reference to
    // this object, so the lines after it use only the local r.
    void abandonar() override {
        observador_ = nullptr;
        fin_ = nullptr;
        if (QNetworkReply *r = reply_) {
            QObject::disconnect(r, nullptr, nullptr, nullptr);
            r->abort();
            r->deleteLater();
        }
    }

private:
    void pasarTrozo() {
        // Without a receiver the bytes stay unread in the reply, where terminar collects them as
        // the whole body.
        if (!reply_ || !observador_ || !observador_->alRecibir) return;
        const QByteArray trozo = reply_->readAll();
        if (!trozo.isEmpty()) observador_->alRecibir(trozo);
    }

    void terminar() {
        QNetworkReply *r = reply_;
        if (!r || !fin_) return;
        const QNetworkReply::NetworkError error = r->error();
        if (error == QNetworkReply::NoError) pasarTrozo();
        // The reply may still be inside its own signal: deleted from the event loop, its
        // connections to the caller's observer cut.
        QObject::disconnect(r, nullptr, nullptr, nullptr);
        r->deleteLater();

        RespuestaRed a;
        a.estado = estadoDe(r);
        a.cabeceras = cabecerasDe(r);
        // The body is filled only when no observer took it piece by piece. An aborted reply is
        // already closed and has nothing to read.
        if ((!observador_ || !observador_->alRecibir) && r->isOpen()) a.cuerpo = r->readAll();
        a.erroresTls = erroresTls_;
        a.cifrada = !r->sslConfiguration().sessionCipher().isNull();
        if (error != QNetworkReply::NoError) a.textoError = r->errorString();
        // The order of the cases decides. Qt reports an expired transfer timeout as a cancelled
        // operation, so a cancellation the caller did not ask for counts as time run out, while
        // one it did ask for normally ends as a network failure. Network and proxy errors lie
        // below ContentAccessDenied; a 404 gives ContentNotFoundError, above it, together with a
        // status, and so ends in estadoDeError.
        if (error == QNetworkReply::NoError) {
        } else if (error == QNetworkReply::TimeoutError ||
                   (error == QNetworkReply::OperationCanceledError && !canceladoPorQuienLlama_)) {
            a.fallo = FalloRed::tiempoAgotado;
        } else if (error == QNetworkReply::SslHandshakeFailedError || !erroresTls_.isEmpty()) {
            a.fallo = FalloRed::tls;
        } else if (error < QNetworkReply::ContentAccessDenied || !a.estado) {
            a.fallo = FalloRed::red;
        } else {
            a.estadoDeError = true;
        }
        observador_ = nullptr;
        // Given from the event loop: the caller goes on outside this reply's signals and
        // its own observer's calls.
        QTimer::singleShot(
            0, [fin = std::move(fin_), a = std::move(a)]() mutable { fin(std::move(a)); });
        // A moved-from std::function has no defined content, so it is emptied explicitly: terminar
        // reads fin_ as the mark that an answer is still owed.
        fin_ = nullptr;
    }

    QPointer<QNetworkReply> reply_;
    // Not owned: it must stay alive until terminar has run or abandonar has let go of it.
    ObservadorRed *observador_;
    std::function<void(RespuestaRed)> fin_;
    QStringList erroresTls_;
    bool canceladoPorQuienLlama_ = false;
};

class PeticionesModulo : public qx::modulo_red::Peticiones {
public:
    std::shared_ptr<qx::modulo_red::Envio> enviar(const PeticionRed &p, ObservadorRed *o,
                                                  std::function<void(RespuestaRed)> fin) override {
        const QNetworkRequest req = peticionQt(p);
        QNetworkReply *r = nullptr;
        // A GET or DELETE without a body goes out through a call that takes none. A GET with a
        // body and the remaining verbs use sendCustomRequest, which sends verb and body as given.
        if (p.metodo == "GET" && p.cuerpo.isEmpty())
            r = red_->get(req);
        else if (p.metodo == "POST")
            r = red_->post(req, p.cuerpo);
        else if (p.cuerpo.isEmpty() && p.metodo == "DELETE")
            r = red_->sendCustomRequest(req, p.metodo);
        else
            r = red_->sendCustomRequest(req, p.metodo, p.cuerpo);
        auto envio = std::make_shared<EnvioModulo>(r, o, std::move(fin));
        envio->conectar(envio);
        return envio;
    }

    void soltar() override {
        // The replies are children of the manager, so those still running end with it. Deferring
        // its deletion lets a call made from inside a reply's signal return first.
        red_->deleteLater();
        delete this;
    }

private:
    QNetworkAccessManager *red_ = new QNetworkAccessManager;
};

// Passes QWebSocket's signals on to the callbacks in eventos_. Each handler first copies the
// shared pointer, so a callback may call olvidarEventos or soltar and the function it is running
// in stays alive until it returns.
class SocketModulo : public qx::modulo_red::Socket {
public:
    explicit SocketModulo(std::shared_ptr<qx::EventosWebSocket> eventos)
        : eventos_(std::move(eventos)),
          socket_(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr)) {
        QWebSocket *s = socket_;
        QObject::connect(s, &QWebSocket::connected, s, [this] {
            if (auto e = eventos_; e && e->alConectar) e->alConectar();
        });
        QObject::connect(s, &QWebSocket::disconnected, s, [this, s] {
            if (auto e = eventos_; e && e->alCerrar)
                e->alCerrar(int(s->closeCode()), s->closeReason());
        });
        QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), s,
                         [this, s](QAbstractSocket::SocketError) {
                             if (auto e = eventos_; e && e->alFallar)
                                 e->alFallar(s->errorString(),
                                             s->state() == QAbstractSocket::ConnectedState);
                         });
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString &texto) {
            if (auto e = eventos_; e && e->alRecibirTexto) e->alRecibirTexto(texto);
        });
    }

    void abrir(const QUrl &url) override { socket_->open(url); }
    void enviarTexto(const QString &texto) override { socket_->sendTextMessage(texto); }
    void cerrar() override { socket_->close(); }
    void abortar() override { socket_->abort(); }
    void olvidarEventos() override { eventos_.reset(); }
    void soltar() override {
        eventos_.reset();
        // The handlers capture this, and the socket outlives it until the event loop deletes it,
        // so they are cut off first.
        QObject::disconnect(socket_, nullptr, nullptr, nullptr);
        socket_->deleteLater();
        delete this;
    }

private:
    std::shared_ptr<qx::EventosWebSocket> eventos_;
    QWebSocket *socket_;
};

}  // namespace

extern "C" {

// The caller gets a bare pointer and gives it back through soltar, not with delete, so the object
// is freed by the module that allocated it.
Q_DECL_EXPORT qx::modulo_red::Peticiones *qx_red_peticiones() { return new PeticionesModulo; }

Q_DECL_EXPORT qx::modulo_red::Socket *qx_red_socket(std::shared_ptr<qx::EventosWebSocket> eventos) {
    return new SocketModulo(std::move(eventos));
}

// The certificate is tested first, so when both are unreadable the answer is certificadoIlegible.
// The key goes through the same reader as in peticionQt. Whether the key belongs to the
// certificate is not tested.
Q_DECL_EXPORT qx::CredencialesTls qx_red_credenciales(const QByteArray &cadenaPem,
                                                      const QByteArray &clavePem) {
    if (QSslCertificate::fromData(cadenaPem, QSsl::Pem).isEmpty())
        return qx::CredencialesTls::certificadoIlegible;
    if (leerClaveModuloRed(clavePem).isNull()) return qx::CredencialesTls::claveIlegible;
    return qx::CredencialesTls::legibles;
}

}  // extern "C"

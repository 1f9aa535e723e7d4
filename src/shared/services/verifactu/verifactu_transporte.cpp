/*
 * Posts one XML body over HTTPS with a client certificate and hands back either an HTTP status
 * with its body or a text saying why the exchange failed. The coroutine checks URL, certificate
 * and key before touching the network, then starts the post and suspends until the reply finishes.
 * Meanwhile a single timer is re-armed by the reply's signals, and the lambdas leave their
 * findings in two local strings. After resuming, those strings are read first, since they explain
 * a failure better than the reply's own error.
 */
#include "shared/services/verifactu/verifactu_transporte.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace qx {

namespace {

// 15000 ms reads "15s", while 1500 ms stays "1500ms" so that nothing is rounded away.
std::string segundos(std::chrono::milliseconds ms) {
    const auto s = ms.count() / 1000;
    if (s * 1000 == ms.count()) return std::to_string(s) + "s";
    return std::to_string(ms.count()) + "ms";
}

ResultadoIntercambio falloTransporte(std::string texto) {
    ResultadoIntercambio r;
    r.errorTransporte = std::move(texto);
    return r;
}

// QSslKey must be told the algorithm, so each is tried in turn; a null key means none could read
// the PEM.
QSslKey leerClave(const QByteArray &pem) {
    for (const QSsl::KeyAlgorithm a : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        QSslKey k(pem, a, QSsl::Pem, QSsl::PrivateKey);
        if (!k.isNull()) return k;
    }
    return {};
}

}  // namespace

TransporteMtls::TransporteMtls() : TransporteMtls(Opciones{}) {}
TransporteMtls::TransporteMtls(Opciones opciones) : opciones_(std::move(opciones)) {}

// The strings are taken by value so that they live in the coroutine's frame across the suspension.
QCoro::Task<ResultadoIntercambio> TransporteMtls::intercambiar(std::string endpoint,
                                                               std::string xml, std::string certPem,
                                                               std::string keyPem) {
    const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return falloTransporte("Dirección de envío no válida (se exige https): " + endpoint);

    // Every certificate in the PEM is loaded; Qt expects the one matching the key to come first,
    // followed by its issuers.
    const QList<QSslCertificate> cadena =
        QSslCertificate::fromData(QByteArray::fromStdString(certPem), QSsl::Pem);
    const QSslKey clave = leerClave(QByteArray::fromStdString(keyPem));
    if (cadena.isEmpty())
        co_return falloTransporte("El certificado de la empresa no se puede leer");
    if (clave.isNull())
        co_return falloTransporte("La clave privada del certificado no se puede leer");

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setLocalCertificateChain(cadena);
    tls.setPrivateKey(clave);
    // These are added to the default authorities, not put in their place.
    if (!opciones_.autoridadesAdicionales.isEmpty())
        tls.addCaCertificates(opciones_.autoridadesAdicionales);

    QNetworkRequest peticion(url);
    peticion.setSslConfiguration(tls);
    peticion.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect comes back as a plain 3xx reply; the record is not posted again to another
    // address.
    peticion.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                          QNetworkRequest::ManualRedirectPolicy);
    peticion.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=UTF-8");
    peticion.setRawHeader("SOAPAction", "\"\"");
    const QByteArray cuerpo = QByteArray::fromStdString(xml);
    peticion.setHeader(QNetworkRequest::ContentLengthHeader, cuerpo.size());

    // One timer, three limits: connection and handshake, the reply's head, its body.
    std::string agotado;
    std::string errorTls;
    // Declared before `limpieza`, so it and both strings outlive the cutting of the connections
    // that use them.
    QTimer reloj;
    reloj.setSingleShot(true);

    // The reply may still be inside its own signal when this task goes on: it and its
    // manager are deleted from the event loop, their connections to these locals cut.
    struct Limpieza {
        QNetworkAccessManager *red = new QNetworkAccessManager;
        QNetworkReply *rp = nullptr;
        // Only the manager is scheduled for deletion; the reply is its child and goes with it.
        ~Limpieza() {
            if (rp) QObject::disconnect(rp, nullptr, nullptr, nullptr);
            red->deleteLater();
        }
    } limpieza;
    QNetworkReply *rp = limpieza.rp = limpieza.red->post(peticion, cuerpo);
    // Dropping the previous connection keeps an old phase's message from firing too. `agotado` is
    // set before abort(), because abort() finishes the reply and may resume the coroutine at once.
    auto fase = [&](std::chrono::milliseconds limite, std::string mensaje) {
        agotado.clear();
        QObject::disconnect(&reloj, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&reloj, &QTimer::timeout, rp, [&agotado, rp, mensaje] {
            agotado = mensaje;
            rp->abort();
        });
        reloj.start(limite);
    };
    fase(opciones_.conexion, "TCP/TLS connect timeout (" + segundos(opciones_.conexion) + ")");
    QObject::connect(rp, &QNetworkReply::encrypted, rp, [&] {
        fase(opciones_.cabecera, "HTTP response timeout (" + segundos(opciones_.cabecera) + ")");
    });
    // This signal can come before there is a status, hence the test.
    QObject::connect(rp, &QNetworkReply::metaDataChanged, rp, [&] {
        if (rp->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            fase(opciones_.cuerpo, "Body read timeout (" + segundos(opciones_.cuerpo) + ")");
    });
    QObject::connect(rp, &QNetworkReply::sslErrors, rp, [&](const QList<QSslError> &errores) {
        // Never ignored: the exchange fails.
        for (const QSslError &e : errores)
            errorTls += (errorTls.empty() ? "" : "; ") + e.errorString().toStdString();
    });

    if (!rp->isFinished()) co_await qCoro(rp).waitForFinished();
    reloj.stop();

    // Checked before the status: a timeout during the body already has one, but its body is
    // incomplete.
    if (!agotado.empty()) co_return falloTransporte(agotado);
    const QVariant estado = rp->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Codes below 200 are network and proxy errors, such as a connection closed halfway through
    // the body; a 404 gives 203 and passes as a reply.
    const QNetworkReply::NetworkError error = rp->error();
    // A reply with a status is a reply (a 500 too); without one the exchange failed.
    if (!estado.isValid() || (error != QNetworkReply::NoError && error < 200)) {
        std::string texto = rp->errorString().toStdString();
        if (!errorTls.empty()) texto = "Error TLS: " + errorTls;
        co_return falloTransporte(texto.empty() ? "Fallo de conexión con la AEAT" : texto);
    }
    const QByteArray bytes = rp->readAll();
    // Stateless makes a sequence cut off at the end an error. Storing the result as QString forces
    // the decoding before hasError() is asked.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) co_return falloTransporte("La respuesta de la AEAT no es UTF-8 válido");

    ResultadoIntercambio r;
    r.httpStatus = estado.toInt();
    r.cuerpo = texto.toStdString();
    co_return r;
}

}  // namespace qx

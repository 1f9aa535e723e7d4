/*
 * Performs one HTTPS POST with a client certificate and returns either a status with its body or a
 * transport error text. The address and the credentials are checked before any connection is made.
 * One timer then follows the exchange through the observer's callbacks, restarted with a new limit
 * at each stage; when it fires it cancels the request and leaves its message in `agotado`, which
 * is looked at before the reply itself.
 */
#include "shared/services/verifactu/transporte_verifactu.h"

#include "core/platform/red.h"

#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace qx {

namespace {

// Whole seconds are shown as such and the rest in milliseconds: 30000 gives "30s", 1500 gives
// "1500ms".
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

}  // namespace

TransporteMtls::TransporteMtls() : TransporteMtls(Opciones{}) {}
TransporteMtls::TransporteMtls(Opciones opciones) : opciones_(std::move(opciones)) {}

QCoro::Task<ResultadoIntercambio> TransporteMtls::intercambiar(std::string endpoint,
                                                               std::string xml, std::string certPem,
                                                               std::string keyPem) {
    const QUrl url(QString::fromStdString(endpoint), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        co_return falloTransporte("Dirección de envío no válida (se exige https): " + endpoint);

    // Checked ahead of the connection so that the result names the unreadable half, not a general
    // TLS failure.
    switch (comprobarCredencialesTls(QByteArray::fromStdString(certPem),
                                     QByteArray::fromStdString(keyPem))) {
    case CredencialesTls::certificadoIlegible:
        co_return falloTransporte("El certificado de la empresa no se puede leer");
    case CredencialesTls::claveIlegible:
        co_return falloTransporte("La clave privada del certificado no se puede leer");
    case CredencialesTls::legibles:
        break;
    }

    // The agency is verified, TLS 1.2 or later, with the company's certificate.
    PeticionRed peticion;
    peticion.metodo = "POST";
    peticion.url = url;
    peticion.tls =
        TlsClienteRed{QByteArray::fromStdString(certPem), QByteArray::fromStdString(keyPem),
                      opciones_.autoridadesAdicionales};
    peticion.http2 = false;
    // A redirect is not followed, so the signed-in request goes to no other address than the one
    // checked above.
    peticion.redirecciones = RedireccionesRed::noSeguir;
    peticion.cuerpo = QByteArray::fromStdString(xml);
    peticion.cabeceras = {{"Content-Type", "text/xml; charset=UTF-8"},
                          {"SOAPAction", "\"\""},
                          {"Content-Length", QByteArray::number(peticion.cuerpo.size())}};

    // One timer, three limits: connection and handshake, the reply's head, its body.
    std::string agotado;
    QTimer reloj;
    reloj.setSingleShot(true);
    ObservadorRed observador;
    // Starts a stage. The previous stage's handler is disconnected first, or a later timeout would
    // run both and could report the wrong limit. `mensaje` is captured by value because the
    // handler runs after this call has returned.
    auto fase = [&](std::chrono::milliseconds limite, std::string mensaje) {
        agotado.clear();
        QObject::disconnect(&reloj, &QTimer::timeout, nullptr, nullptr);
        QObject::connect(&reloj, &QTimer::timeout, &reloj, [&agotado, &observador, mensaje] {
            agotado = mensaje;
            observador.cancelar();
        });
        reloj.start(limite);
    };
    fase(opciones_.conexion, "TCP/TLS connect timeout (" + segundos(opciones_.conexion) + ")");
    observador.alCifrar = [&] {
        fase(opciones_.cabecera, "HTTP response timeout (" + segundos(opciones_.cabecera) + ")");
    };
    // Without a status the head has not really arrived, so its limit keeps running.
    observador.alCabeceras = [&](std::optional<int> estado, const CabecerasRed &) {
        if (estado)
            fase(opciones_.cuerpo, "Body read timeout (" + segundos(opciones_.cuerpo) + ")");
    };

    // One client per exchange: a new connection each time.
    ClienteRed red;
    const RespuestaRed rp = co_await red.enviar(std::move(peticion), &observador);
    reloj.stop();

    // Tested first because the cancelled request also comes back as a failure, and its own text
    // would hide which limit ran out.
    if (!agotado.empty()) co_return falloTransporte(agotado);
    // A reply with a status is a reply (a 500 too); without one the exchange failed.
    if (!rp.estado || rp.fallo != FalloRed::ninguno) {
        // Also reached with a status when the exchange broke afterwards, for example in the body.
        // TLS errors replace the general text, and a fixed message stands in when there is none.
        std::string texto = rp.textoError.toStdString();
        if (!rp.erroresTls.isEmpty())
            texto = "Error TLS: " + rp.erroresTls.join(QStringLiteral("; ")).toStdString();
        co_return falloTransporte(texto.empty() ? "Fallo de conexión con la AEAT" : texto);
    }
    const QByteArray &bytes = rp.cuerpo;
    // Stateless makes a character cut off at the end of the body count as an error instead of
    // waiting for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8.decode(bytes);
    if (utf8.hasError()) co_return falloTransporte("La respuesta de la AEAT no es UTF-8 válido");

    ResultadoIntercambio r;
    r.httpStatus = *rp.estado;
    r.cuerpo = texto.toStdString();
    co_return r;
}

}  // namespace qx

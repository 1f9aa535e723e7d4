/*
 * Turns a PeticionHttp into a request on the network layer and waits for its answer. enviar builds
 * the address with direccion, adds the headers and throws when time runs out or no HTTP status
 * came back; a 404 or 500 returns normally. The caller then chooses: errorDeRespuesta builds the
 * error of a failed answer without throwing it, and leerCuerpo parses a body without looking at
 * the status.
 */
#include "core/backend/supabase/cliente_http.h"

namespace qx::supabase {

namespace {

// A missing or null field gives an empty string, which sends errorDeRespuesta on to its next
// candidate. Other types are written as JSON, so a numeric 404 becomes "404".
std::string textoCampo(const Json &cuerpo, const char *clave) {
    auto it = cuerpo.find(clave);
    if (it == cuerpo.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ClienteHttp::ClienteHttp(SupabaseConfig config, QObject *)
    : config_(std::move(config)), red_(std::make_unique<ClienteRed>()) {}

ClienteHttp::~ClienteHttp() = default;

QUrl ClienteHttp::direccion(const QByteArray &ruta, const Parametros &consulta) const {
    QUrl url = config_.url;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/')) base.chop(1);
    // Both parts are already percent-encoded; the default decoded mode would turn each % into %25.
    // With its final slashes cut, a base path "/api/" and "/rest/v1/tickets" give
    // "/api/rest/v1/tickets".
    url.setPath(base + QString::fromLatin1(ruta), QUrl::TolerantMode);
    if (consulta.empty())
        url.setQuery(QString());
    else
        url.setQuery(QString::fromLatin1(codificarParametros(consulta)), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

QCoro::Task<RespuestaHttp> ClienteHttp::enviar(PeticionHttp peticion, std::string token) {
    PeticionRed req;
    req.metodo = peticion.metodo;
    req.url = direccion(peticion.ruta, peticion.consulta);
    req.cabeceras.append({"apikey", QByteArray::fromStdString(config_.anonKey)});
    req.cabeceras.append({"Authorization", "Bearer " + QByteArray::fromStdString(token)});
    if (!peticion.tipoContenido.isEmpty())
        req.cabeceras.append({"Content-Type", peticion.tipoContenido});
    for (const auto &[nombre, valor] : peticion.cabeceras) req.cabeceras.append({nombre, valor});
    req.cuerpo = peticion.cuerpo;
    req.redirecciones = RedireccionesRed::noSeguir;
    req.limiteSinTrafico = config_.limitePeticion;

    const RespuestaRed respuesta = co_await red_->enviar(std::move(req));
    // Tested before the status, or a timeout that left none would be reported as a plain network
    // error.
    if (respuesta.fallo == FalloRed::tiempoAgotado)
        throw BackendError(codigos::tiempoAgotado, "Sin respuesta del servidor");
    if (!respuesta.estado)
        throw BackendError(codigos::red, "Error de red: " + respuesta.textoError.toStdString());
    co_return RespuestaHttp{*respuesta.estado, respuesta.cuerpo};
}

BackendError errorDeRespuesta(const RespuestaHttp &respuesta) {
    const std::string estado = std::to_string(respuesta.estado);
    Json cuerpo =
        Json::parse(respuesta.cuerpo.constBegin(), respuesta.cuerpo.constEnd(), nullptr, false);
    // The parse above doesn't throw on bad input, so an HTML error page ends here, with at most
    // 300 bytes of it as the message.
    if (cuerpo.is_discarded() || !cuerpo.is_object()) {
        std::string texto = respuesta.cuerpo.left(300).toStdString();
        if (texto.empty()) texto = "Error del servidor (HTTP " + estado + ")";
        return BackendError(estado, texto);
    }
    std::string codigo = textoCampo(cuerpo, "code");
    if (codigo.empty()) codigo = textoCampo(cuerpo, "statusCode");
    if (codigo.empty()) codigo = estado;
    std::string mensaje = textoCampo(cuerpo, "message");
    if (mensaje.empty()) mensaje = textoCampo(cuerpo, "msg");
    // "error" comes last, so a fuller "message" wins when the body has both. An empty object with
    // status 503 gives code "503" and the generic text.
    if (mensaje.empty()) mensaje = textoCampo(cuerpo, "error");
    if (mensaje.empty()) mensaje = "Error del servidor (HTTP " + estado + ")";
    return BackendError(codigo, mensaje, textoCampo(cuerpo, "details"), textoCampo(cuerpo, "hint"));
}

Json leerCuerpo(const RespuestaHttp &respuesta) {
    // A body of white space alone counts as empty too.
    if (respuesta.cuerpo.trimmed().isEmpty()) return nullptr;
    Json cuerpo =
        Json::parse(respuesta.cuerpo.constBegin(), respuesta.cuerpo.constEnd(), nullptr, false);
    if (cuerpo.is_discarded()) throw BackendError(codigos::red, "Respuesta no válida del servidor");
    return cuerpo;
}

}  // namespace qx::supabase

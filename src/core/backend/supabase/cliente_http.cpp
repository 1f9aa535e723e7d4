#include "core/backend/supabase/cliente_http.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace qx::supabase {

namespace {

struct BorrarDespues {
    void operator()(QNetworkReply *r) const { r->deleteLater(); }
};

std::string textoCampo(const Json &cuerpo, const char *clave) {
    auto it = cuerpo.find(clave);
    if (it == cuerpo.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

ClienteHttp::ClienteHttp(SupabaseConfig config, QObject *padre)
    : config_(std::move(config)), red_(new QNetworkAccessManager(padre)) {}

ClienteHttp::~ClienteHttp() = default;

QUrl ClienteHttp::direccion(const QByteArray &ruta, const Parametros &consulta) const {
    QUrl url = config_.url;
    QString base = url.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/')) base.chop(1);
    url.setPath(base + QString::fromLatin1(ruta), QUrl::TolerantMode);
    if (consulta.empty())
        url.setQuery(QString());
    else
        url.setQuery(QString::fromLatin1(codificarParametros(consulta)), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

QCoro::Task<RespuestaHttp> ClienteHttp::enviar(PeticionHttp peticion, std::string token) {
    QNetworkRequest req(direccion(peticion.ruta, peticion.consulta));
    req.setRawHeader("apikey", QByteArray::fromStdString(config_.anonKey));
    req.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(token));
    if (!peticion.tipoContenido.isEmpty()) req.setRawHeader("Content-Type", peticion.tipoContenido);
    for (const auto &[nombre, valor] : peticion.cabeceras) req.setRawHeader(nombre, valor);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setTransferTimeout(int(config_.limitePeticion.count()));

    QNetworkReply *enCurso = nullptr;
    if (peticion.cuerpo.isEmpty() && (peticion.metodo == "GET" || peticion.metodo == "DELETE"))
        enCurso = red_->sendCustomRequest(req, peticion.metodo);
    else
        enCurso = red_->sendCustomRequest(req, peticion.metodo, peticion.cuerpo);
    std::unique_ptr<QNetworkReply, BorrarDespues> respuesta(enCurso);

    co_await respuesta.get();

    const auto error = respuesta->error();
    if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError)
        throw BackendError(codigos::tiempoAgotado, "Sin respuesta del servidor");
    const QVariant estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!estado.isValid())
        throw BackendError(codigos::red, "Error de red: " + respuesta->errorString().toStdString());
    co_return RespuestaHttp{estado.toInt(), respuesta->readAll()};
}

BackendError errorDeRespuesta(const RespuestaHttp &respuesta) {
    const std::string estado = std::to_string(respuesta.estado);
    Json cuerpo =
        Json::parse(respuesta.cuerpo.constBegin(), respuesta.cuerpo.constEnd(), nullptr, false);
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
    if (mensaje.empty()) mensaje = textoCampo(cuerpo, "error");
    if (mensaje.empty()) mensaje = "Error del servidor (HTTP " + estado + ")";
    return BackendError(codigo, mensaje, textoCampo(cuerpo, "details"), textoCampo(cuerpo, "hint"));
}

Json leerCuerpo(const RespuestaHttp &respuesta) {
    if (respuesta.cuerpo.trimmed().isEmpty()) return nullptr;
    Json cuerpo =
        Json::parse(respuesta.cuerpo.constBegin(), respuesta.cuerpo.constEnd(), nullptr, false);
    if (cuerpo.is_discarded()) throw BackendError(codigos::red, "Respuesta no válida del servidor");
    return cuerpo;
}

}  // namespace qx::supabase

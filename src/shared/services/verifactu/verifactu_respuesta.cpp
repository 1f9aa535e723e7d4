#include "shared/services/verifactu/verifactu_respuesta.h"

#include <QRegularExpression>
#include <QString>

namespace qx {

std::optional<std::string> extraerXml(const std::string &texto, const std::string &nombre) {
    const QRegularExpression re("<(?:[^:>/\\s]+:)?" +
                                    QRegularExpression::escape(QString::fromStdString(nombre)) +
                                    "(?:\\s[^>]*)?>([^<]+)<",
                                QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromStdString(texto));
    if (!m.hasMatch()) return std::nullopt;
    const QString v = m.captured(1).trimmed();
    if (v.isEmpty()) return std::nullopt;
    return v.toStdString();
}

LecturaRespuesta leerRespuesta(const ResultadoIntercambio &r) {
    LecturaRespuesta l;
    if (r.errorTransporte) {
        l.estado = EstadoEnvio::reintentando;
        l.error = *r.errorTransporte;
        return l;
    }
    const QString cuerpo = QString::fromStdString(r.cuerpo).trimmed();
    if (cuerpo.startsWith(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive) ||
        cuerpo.startsWith(QLatin1String("<html"), Qt::CaseInsensitive)) {
        l.esHtml = true;
        l.estado = EstadoEnvio::reintentando;
        l.error =
            "AEAT devolvio HTML (error de autenticacion). HTTP " + std::to_string(r.httpStatus);
        return l;
    }
    l.csv = extraerXml(r.cuerpo, "CSV");
    l.estadoAeat = extraerXml(r.cuerpo, "EstadoRegistro");
    if (!l.estadoAeat) l.estadoAeat = extraerXml(r.cuerpo, "EstadoEnvio");
    l.codigoError = extraerXml(r.cuerpo, "CodigoErrorRegistro");

    if (!l.estadoAeat) {
        // No verdict of the agency on the record: a fault, a server error, an empty body.
        l.estado = EstadoEnvio::reintentando;
        const auto fallo = extraerXml(r.cuerpo, "faultstring");
        l.error = fallo ? "SOAP Fault: " + *fallo
                        : "Respuesta sin estado de la AEAT. HTTP " + std::to_string(r.httpStatus);
        return l;
    }
    if (*l.estadoAeat == "Correcto" || *l.estadoAeat == "AceptadoConErrores") {
        l.estado = EstadoEnvio::aceptada;
        return l;
    }
    l.estado = EstadoEnvio::rechazada;
    std::optional<std::string> descripcion = extraerXml(r.cuerpo, "DescripcionErrorRegistro");
    if (!descripcion) descripcion = extraerXml(r.cuerpo, "faultstring");
    if (!descripcion) descripcion = l.estadoAeat;
    l.error = l.codigoError ? "[" + *l.codigoError + "] " + *descripcion : *descripcion;
    return l;
}

Json filaLogEnvio(const std::string &empresaId, const std::string &registroId,
                  const std::string &xml, const ResultadoIntercambio &r, const LecturaRespuesta &l,
                  long long duracionMs) {
    auto opcional = [](const std::optional<std::string> &v) -> Json {
        return v ? Json(*v) : Json(nullptr);
    };
    return Json{{"empresa_id", empresaId},
                {"documento_id", registroId},
                {"tipo_envio", "voluntario"},
                {"request_xml", xml},
                {"response_xml", r.cuerpo.empty() ? Json(nullptr) : Json(r.cuerpo)},
                {"http_status", r.httpStatus == 0 ? Json(nullptr) : Json(r.httpStatus)},
                {"csv_devuelto", opcional(l.csv)},
                {"codigo_error_aeat", opcional(l.codigoError)},
                {"mensaje_error_aeat", opcional(l.error)},
                {"duracion_ms", duracionMs}};
}

}  // namespace qx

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

namespace {

std::string conCodigo(const std::optional<std::string> &codigo, const std::string &texto) {
    return codigo && !codigo->empty() ? "[" + *codigo + "] " + texto : texto;
}

// A reply without the agency's verdict on the record. A SOAP fault names whose side it
// is: the sender's (Client: the request itself, which would come back the same) ends the
// record; the agency's (Server), like a 5xx or an empty reply, is tried again.
void leerFallo(const ResultadoIntercambio &r, LecturaRespuesta &l) {
    const std::optional<std::string> texto = extraerXml(r.cuerpo, "faultstring");
    const std::optional<std::string> faultcode = extraerXml(r.cuerpo, "faultcode");
    if (!texto && !faultcode) {
        l.estado = EstadoEnvio::reintentando;
        l.transitorio = true;
        l.error = "Respuesta sin estado de la AEAT. HTTP " + std::to_string(r.httpStatus);
        return;
    }
    static const QRegularExpression reCodigo(QStringLiteral("Codigo\\s*\\[\\s*(\\d+)\\s*\\]"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = reCodigo.match(QString::fromStdString(texto.value_or("")));
    l.codigoError = m.hasMatch() ? m.captured(1).toStdString() : faultcode;
    // The faultcode's local name, without its namespace prefix.
    QString lado = QString::fromStdString(faultcode.value_or(""));
    lado = lado.mid(lado.lastIndexOf(QLatin1Char(':')) + 1);
    const bool delEmisor = lado.compare(QLatin1String("Client"), Qt::CaseInsensitive) == 0 ||
                           lado.compare(QLatin1String("Sender"), Qt::CaseInsensitive) == 0;
    l.estado = delEmisor ? EstadoEnvio::rechazada : EstadoEnvio::reintentando;
    l.transitorio = !delEmisor;
    l.error = conCodigo(l.codigoError, "SOAP Fault: " + texto.value_or(faultcode.value_or("")));
}

}  // namespace

LecturaRespuesta leerRespuesta(const ResultadoIntercambio &r) {
    LecturaRespuesta l;
    if (r.errorTransporte) {
        l.estado = EstadoEnvio::reintentando;
        l.transitorio = true;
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
        leerFallo(r, l);
        return l;
    }
    std::optional<std::string> descripcion = extraerXml(r.cuerpo, "DescripcionErrorRegistro");
    if (*l.estadoAeat == "Correcto" || *l.estadoAeat == "AceptadoConErrores") {
        l.estado = EstadoEnvio::aceptada;
        // Accepted with errors: the agency's code and description stay with the record.
        if (*l.estadoAeat == "AceptadoConErrores" && (l.codigoError || descripcion))
            l.error = conCodigo(l.codigoError, descripcion.value_or(*l.estadoAeat));
        return l;
    }
    l.estado = EstadoEnvio::rechazada;
    l.duplicado = l.codigoError == std::string(kCodigoDuplicado);
    if (l.duplicado) l.estadoDuplicado = extraerXml(r.cuerpo, "EstadoRegistroDuplicado");
    if (!descripcion) descripcion = extraerXml(r.cuerpo, "faultstring");
    if (!descripcion) descripcion = l.estadoAeat;
    l.error = conCodigo(l.codigoError, *descripcion);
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

#include "shared/services/verifactu/verifactu_respuesta.h"

#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>

#include <map>
#include <vector>

namespace qx {

namespace {

// The texts of a reply's leaf elements by local name, whatever their namespace prefixes
// and wherever they sit: the first non-empty one of each name (trimmed; names compared
// without case), entities and CDATA resolved. A reply that is not well-formed XML gives
// only the reader's complaint.
class TextosRespuesta {
public:
    explicit TextosRespuesta(const std::string &cuerpo) {
        QXmlStreamReader r(QByteArray::fromStdString(cuerpo));
        std::vector<Abierto> abiertos;
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!abiertos.empty()) abiertos.back().hoja = false;
                abiertos.push_back({r.name().toString().toLower(), QString(), true});
                break;
            case QXmlStreamReader::Characters:
                if (!abiertos.empty()) abiertos.back().texto += r.text();
                break;
            case QXmlStreamReader::EndElement:
                guardar(abiertos.back());
                abiertos.pop_back();
                break;
            default:
                break;
            }
        }
        if (r.hasError())
            error_ = QStringLiteral("línea %1, columna %2: %3")
                         .arg(r.lineNumber())
                         .arg(r.columnNumber())
                         .arg(r.errorString())
                         .toStdString();
    }

    std::optional<std::string> valor(const char *nombre) const {
        if (error_) return std::nullopt;
        const auto it = textos_.find(QString::fromLatin1(nombre).toLower());
        if (it == textos_.end()) return std::nullopt;
        return it->second;
    }
    // Where and why the reply is not well-formed XML; none when it is.
    const std::optional<std::string> &error() const { return error_; }

private:
    struct Abierto {
        QString nombre;
        QString texto;
        bool hoja;
    };
    void guardar(const Abierto &e) {
        const QString v = e.texto.trimmed();
        if (e.hoja && !v.isEmpty()) textos_.try_emplace(e.nombre, v.toStdString());
    }
    std::map<QString, std::string> textos_;
    std::optional<std::string> error_;
};

std::string conCodigo(const std::optional<std::string> &codigo, const std::string &texto) {
    return codigo && !codigo->empty() ? "[" + *codigo + "] " + texto : texto;
}

// A reply without the agency's verdict on the record. A SOAP fault names whose side it
// is: the sender's (Client: the request itself, which would come back the same) ends the
// record; the agency's (Server), like a 5xx or an empty reply, is tried again.
void leerFallo(const ResultadoIntercambio &r, const TextosRespuesta &x, LecturaRespuesta &l) {
    const std::optional<std::string> texto = x.valor("faultstring");
    const std::optional<std::string> faultcode = x.valor("faultcode");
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
    if (cuerpo.isEmpty()) {
        leerFallo(r, TextosRespuesta(std::string()), l);
        return l;
    }
    const TextosRespuesta x(r.cuerpo);
    if (x.error()) {
        // Cut or garbled on its way: whether the agency took the record is unknown, and
        // the same request may be answered whole next time.
        l.estado = EstadoEnvio::reintentando;
        l.transitorio = true;
        l.error = "Respuesta de la AEAT mal formada (" + *x.error() + "). HTTP " +
                  std::to_string(r.httpStatus);
        return l;
    }
    l.csv = x.valor("CSV");
    l.estadoAeat = x.valor("EstadoRegistro");
    if (!l.estadoAeat) l.estadoAeat = x.valor("EstadoEnvio");
    l.codigoError = x.valor("CodigoErrorRegistro");

    if (!l.estadoAeat) {
        // No verdict of the agency on the record: a fault, a server error.
        leerFallo(r, x, l);
        return l;
    }
    std::optional<std::string> descripcion = x.valor("DescripcionErrorRegistro");
    if (*l.estadoAeat == "Correcto" || *l.estadoAeat == "AceptadoConErrores") {
        l.estado = EstadoEnvio::aceptada;
        // Accepted with errors: the agency's code and description stay with the record.
        if (*l.estadoAeat == "AceptadoConErrores" && (l.codigoError || descripcion))
            l.error = conCodigo(l.codigoError, descripcion.value_or(*l.estadoAeat));
        return l;
    }
    l.estado = EstadoEnvio::rechazada;
    l.duplicado = l.codigoError == std::string(kCodigoDuplicado);
    if (l.duplicado) l.estadoDuplicado = x.valor("EstadoRegistroDuplicado");
    if (!descripcion) descripcion = x.valor("faultstring");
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

#pragma once
// Reading the tax agency's reply into the record's next state.
//
// A reply of the agency that carries an error state rejects a record ("rechazada"), and
// so does a SOAP fault of the sender's side (faultcode Client: the XML does not meet the
// schema), which would come back the same on every resend; its code is the agency's
// "Codigo[nnnn]" of the fault text, else the faultcode. A failed exchange (connection, TLS,
// time-out, a body that is not UTF-8), a fault of the agency's side (faultcode Server) or a
// reply without any state (a 5xx) is transient: "reintentando", and so is a reply that is
// not well-formed XML (cut on its way), with the reader's complaint. An HTML page leaves
// it "reintentando" too, but is not transient (a certificate the agency refuses). The
// reply is read with QXmlStreamReader by local names: any namespace prefix, any order.
// A record is "aceptada" with the state Correcto or AceptadoConErrores; with the latter
// the agency's code and description are kept as its error text. The CSV is kept whenever
// the reply carries one. A duplicate (code 3000) is flagged: whether it is this record's
// own earlier registration is for the sender to tell.

#include "core/util/json.h"
#include "shared/models/estados.h"

#include <optional>
#include <string>

namespace qx {

// What one exchange gave: an HTTP reply, or the failure that prevented one.
struct ResultadoIntercambio {
    int httpStatus = 0;                          // 0 when no reply was read
    std::string cuerpo;                          // the reply text (UTF-8), empty on failure
    std::optional<std::string> errorTransporte;  // set when the exchange failed
    long long duracionMs = 0;                    // measured by the sender
};

struct LecturaRespuesta {
    EstadoEnvio estado = EstadoEnvio::reintentando;
    std::optional<std::string> csv;
    std::optional<std::string> estadoAeat;   // EstadoRegistro, else EstadoEnvio
    std::optional<std::string> codigoError;  // first CodigoErrorRegistro
    std::optional<std::string> error;        // text for the row, the result and the log
    bool esHtml = false;
    bool transitorio = false;  // worth trying again soon: the same request may pass
    bool duplicado = false;    // the agency already holds a record with this id
    std::optional<std::string> estadoDuplicado;  // EstadoRegistroDuplicado of that record
};

LecturaRespuesta leerRespuesta(const ResultadoIntercambio &intercambio);

// The code of the agency's duplicate-record error.
inline constexpr const char *kCodigoDuplicado = "3000";

// The `verifactu_envios_log` row of one exchange. Holds the request and reply texts and
// nothing of the certificate or its key.
Json filaLogEnvio(const std::string &empresaId, const std::string &registroId,
                  const std::string &xml, const ResultadoIntercambio &intercambio,
                  const LecturaRespuesta &lectura, long long duracionMs);

}  // namespace qx

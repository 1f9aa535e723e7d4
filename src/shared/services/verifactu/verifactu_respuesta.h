#pragma once
// Reading the tax agency's reply into the record's next state.
//
// Only a reply of the agency that carries an error state rejects a record ("rechazada").
// A failed exchange (connection, TLS, time-out, a body that is not UTF-8), an HTML page,
// or a reply without any state (a SOAP fault, a 5xx) leaves it "reintentando" for the
// next pass. A record is "aceptada" only with the state Correcto or AceptadoConErrores.
// The CSV is kept whenever the reply carries one.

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
};

struct LecturaRespuesta {
    EstadoEnvio estado = EstadoEnvio::reintentando;
    std::optional<std::string> csv;
    std::optional<std::string> estadoAeat;   // EstadoRegistro, else EstadoEnvio
    std::optional<std::string> codigoError;  // first CodigoErrorRegistro
    std::optional<std::string> error;        // text for the row, the result and the log
    bool esHtml = false;
};

// The trimmed text of the first element `nombre` (any namespace prefix, any case,
// attributes skipped, non-empty content); none when there is none.
std::optional<std::string> extraerXml(const std::string &texto, const std::string &nombre);

LecturaRespuesta leerRespuesta(const ResultadoIntercambio &intercambio);

// The `verifactu_envios_log` row of one exchange. Holds the request and reply texts and
// nothing of the certificate or its key.
Json filaLogEnvio(const std::string &empresaId, const std::string &registroId,
                  const std::string &xml, const ResultadoIntercambio &intercambio,
                  const LecturaRespuesta &lectura, long long duracionMs);

}  // namespace qx

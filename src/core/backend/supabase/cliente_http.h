#pragma once
// The HTTP side of the hosted backend: every request carries the project's public key
// (`apikey`) and `Authorization: Bearer <token>`, has a time limit without traffic, and
// never follows a redirect (the token must not travel to another address). Transport
// failures become BackendError "network" or "timeout"; HTTP answers of any status are
// returned as they are, and errorDeRespuesta reads the service's error body.

#include "core/backend/backend_error.h"
#include "core/backend/supabase/postgrest.h"
#include "core/backend/supabase/supabase_config.h"
#include "core/platform/red.h"
#include "core/util/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QUrl>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace qx::supabase {

struct PeticionHttp {
    QByteArray metodo = "GET";
    QByteArray ruta;      // percent-encoded, after the base address: "/rest/v1/tickets"
    Parametros consulta;  // not yet encoded
    std::vector<std::pair<QByteArray, QByteArray>> cabeceras;
    QByteArray cuerpo;
    QByteArray tipoContenido = "application/json";
};

struct RespuestaHttp {
    int estado = 0;
    QByteArray cuerpo;
    bool correcta() const { return estado >= 200 && estado < 300; }
};

class ClienteHttp {
public:
    ClienteHttp(SupabaseConfig config, QObject *padre);
    ~ClienteHttp();

    // The base address followed by `ruta` (already encoded) and the encoded parameters.
    QUrl direccion(const QByteArray &ruta, const Parametros &consulta = {}) const;
    const SupabaseConfig &config() const { return config_; }

    // Sends the request with `token` as bearer. Throws BackendError codigos::red when
    // the server can't be reached, codigos::tiempoAgotado past the time limit.
    QCoro::Task<RespuestaHttp> enviar(PeticionHttp peticion, std::string token);

    // Ends the requests still waiting with a network failure, and fails every later one
    // at once (ClienteRed::cerrar).
    void cerrar() { red_->cerrar(); }

private:
    SupabaseConfig config_;
    std::unique_ptr<ClienteRed> red_;
};

// The failure a non-2xx answer of the REST or storage interface stands for: the body's
// {code, message, details, hint} (or storage's {statusCode, error, message}), else the
// HTTP status as code.
BackendError errorDeRespuesta(const RespuestaHttp &respuesta);

// The body as JSON: null when empty; BackendError when it is not JSON.
Json leerCuerpo(const RespuestaHttp &respuesta);

}  // namespace qx::supabase

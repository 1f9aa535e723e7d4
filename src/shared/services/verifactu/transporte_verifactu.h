#pragma once
// The exchange with the tax agency: one SOAP POST over mutual TLS with the company's
// certificate and key, both taken from memory (never written to a file).
//
// The agency's certificate chain and host name are always verified (TLS errors are never
// ignored) and only https endpoints are contacted. A new connection is made per
// exchange. Three time limits bound it: connection and handshake, the reply's head, and
// the reply's body. Under TLS 1.3 a client certificate refused by the server shows only
// after the handshake, as a failed read: it is a failed exchange like any other.

#include "shared/services/verifactu/verifactu_respuesta.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>

#include <chrono>
#include <string>

namespace qx {

class TransporteVerifactu {
public:
    virtual ~TransporteVerifactu() = default;
    // Never throws: a failure comes back in `errorTransporte` with status 0.
    virtual QCoro::Task<ResultadoIntercambio> intercambiar(std::string endpoint, std::string xml,
                                                           std::string certPem,
                                                           std::string keyPem) = 0;
};

class TransporteMtls : public TransporteVerifactu {
public:
    struct Opciones {
        std::chrono::milliseconds conexion{30000};
        std::chrono::milliseconds cabecera{60000};
        std::chrono::milliseconds cuerpo{30000};
        // Authorities trusted besides the platform's roots (a test agency's own CA), in PEM.
        QList<QByteArray> autoridadesAdicionales;
    };

    TransporteMtls();
    explicit TransporteMtls(Opciones opciones);

    QCoro::Task<ResultadoIntercambio> intercambiar(std::string endpoint, std::string xml,
                                                   std::string certPem,
                                                   std::string keyPem) override;

private:
    Opciones opciones_;
};

}  // namespace qx

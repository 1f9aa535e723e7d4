#pragma once
// The company's VERI*FACTU switch and certificate, as the modules screen handles them:
// the state of its verifactu_sif_config row (one per company, keyed by empresa_id),
// the activation, and the certificate for the tax agency.
//
// The activation never undoes or moves an earlier one: a company whose row is already
// active keeps its activation date and environment, whichever device activated it.
// The date is stored as a UTC instant.

#include "core/backend/backend.h"
#include "shared/services/verifactu/certificado_empresa.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>
#include <string>

namespace qx {

struct EstadoVerifactu {
    bool activo = false;
    std::optional<QDateTime> fechaActivacion;
    std::string entorno = "preproduccion";  // "preproduccion" or "produccion"
};

class ActivacionVerifactuService {
public:
    static constexpr const char *sistemaNombre = "Quexal";
    static constexpr const char *sistemaId = "QZ";

    ActivacionVerifactuService(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The company's state; the defaults when it has no row. A failed read throws.
    QCoro::Task<EstadoVerifactu> leerEstado();

    struct Activacion {
        std::string entorno;  // "preproduccion" or "produccion"
        std::string version;  // the program's version
        std::string productorNif;
        std::string productorNombre;
    };
    struct Resultado {
        EstadoVerifactu estado;       // as stored after the call
        bool yaEstabaActiva = false;  // another activation was there first: nothing written
    };
    // Activates VERI*FACTU for the company: creates its row, or fills an inactive one,
    // with the ten columns of the activation. Throws for an unknown environment, an
    // empty version, no company and a failed write.
    QCoro::Task<Resultado> activar(Activacion datos);

    // The stored certificate's holder and expiry; none when the company has none.
    QCoro::Task<std::optional<DatosCertificado>> leerCertificado();
    // Stores the certificate and its key (the backend keeps the key encrypted).
    QCoro::Task<void> guardarCertificado(CertificadoEmpresa certificado);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

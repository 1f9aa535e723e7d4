#pragma once
// The passes that finish, after a crash or a lost connection, the money and tax work a
// company left half-way. Each is safe to repeat and never raises: what it cannot settle
// is logged and left for the next pass.
//
//   pasada           at sign-in: rectifications that claimed their ticket and did not
//                    finish, workshop records linked to an invoice never created, the
//                    missing operation-log lines of workshop and partial budget
//                    invoices, and imports whose numbering counters were not raised or
//                    whose line is missing.
//   pasadaVerifactu  the VeriFactu retry: tickets left without their record (a crash
//                    after the charge, a busy chain) get it first, then every pending
//                    record is submitted to the agency at `direcciones` through
//                    `transporte`.
//
// The backend must outlive the pass.

#include "core/backend/backend.h"
#include "shared/services/verifactu/verifactu_envio_service.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>

namespace qx {

class ProcesoRecuperacion {
public:
    static QCoro::Task<void> pasada(Backend *backend, std::string empresaId);
    static QCoro::Task<void> pasadaVerifactu(Backend *backend, std::string empresaId,
                                             DireccionesAeat direcciones,
                                             std::shared_ptr<TransporteVerifactu> transporte);
};

}  // namespace qx

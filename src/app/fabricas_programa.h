#pragma once
// The program's own background services for the session's scheduler (ServiciosFondo):
// the print-station listeners, the VeriFactu retry against the agency and the recovery
// pass of the company's half-done work.

#include "core/backend/backend.h"
#include "core/platform/ajustes_arranque.h"
#include "sesion/entorno_impresion.h"
#include "sesion/servicios_fondo.h"
#include "shared/services/verifactu/verifactu_envio_service.h"

#include <memory>

namespace qx {

// The program's own factories, on `backend`. Only the services that exist are wired:
// the VeriFactu retry reads the company's setup (VerifactuService::obtenerConfig) and
// runs ProcesoRecuperacion::pasadaVerifactu against the agency at `direcciones` through
// `transporte` (mutual TLS with the platform's roots when none is given); the recovery
// pass is ProcesoRecuperacion::pasada. The kitchen listener and the workshop listener
// print on the printers of `impresion` with its logos (the system's own where it has
// none; no print dialog: nobody is there to answer one); the workshop listener also
// shares a ticket whose printer type is "pdf".
FabricasServicios fabricasDelPrograma(Backend &backend, DireccionesAeat direcciones = {},
                                      std::shared_ptr<TransporteVerifactu> transporte = nullptr,
                                      std::shared_ptr<EntornoImpresion> impresion = nullptr);

// The agency's addresses of the start-up settings.
DireccionesAeat direccionesAeat(const AjustesArranque &ajustes);

}  // namespace qx

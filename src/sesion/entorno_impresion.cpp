#include "sesion/entorno_impresion.h"

#include "shared/repositories/taller_repository.h"

namespace qx {

void EntornoImpresion::completarConSistema(const Backend &backend) {
    if (!impresoras) impresoras = std::make_shared<ImpresorasSistema>();
    if (!compartir)
        compartir = std::make_shared<CompartirEnCarpeta>(CompartirEnCarpeta::carpetaPorDefecto());
    if (!logos) logos = std::shared_ptr<FuenteLogos>(LogosAlmacen::paraBackend(backend));
    if (!fotos) {
        LogosAlmacen::Limites limites;
        limites.bytes = TallerRepository::maxBytesFoto;  // the largest photo any screen uploads
        limites.tiempo = std::chrono::milliseconds(15000);
        limites.bytesGuardados = 256 * 1024 * 1024;  // a few dozen phone photos, decoded
        fotos = std::shared_ptr<FuenteLogos>(LogosAlmacen::paraBackend(backend, limites));
    }
}

TicketPrinter::Entorno EntornoImpresion::entornoRecibo(const AjustesArranque &ajustes) const {
    TicketPrinter::Entorno e;
    e.impresoras = impresoras;
    e.dialogo = dialogo;
    e.compartir = compartir;
    e.logos = logos;
    e.ajustes.webPie = ajustes.webPie;
    return e;
}

}  // namespace qx

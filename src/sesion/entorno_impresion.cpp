#include "sesion/entorno_impresion.h"

namespace qx {

void EntornoImpresion::completarConSistema(const Backend &backend) {
    if (!impresoras) impresoras = std::make_shared<ImpresorasSistema>();
    if (!compartir)
        compartir = std::make_shared<CompartirEnCarpeta>(CompartirEnCarpeta::carpetaPorDefecto());
    if (!logos) logos = std::shared_ptr<FuenteLogos>(LogosAlmacen::paraBackend(backend));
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

/*
 * Fills a receipt printer's environment from the screens' print facilities; photos and the save
 * dialog stay out.
 */
#include "sesion/entorno_impresion.h"

namespace qx {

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

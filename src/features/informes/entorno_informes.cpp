#include "features/informes/entorno_informes.h"

#include "app/sesion/contexto_app.h"

namespace qx {

std::shared_ptr<TicketPrinter> EntornoInformes::impresoraTickets() const {
    TicketPrinter::Entorno ep;
    ep.impresoras = impresoras;
    ep.dialogo = dialogo;
    ep.compartir = compartir;
    ep.ajustes.webPie = webPie;
    ep.ajustes.direccionQr = direccionQr;
    return std::make_shared<TicketPrinter>(std::move(ep));
}

std::shared_ptr<EntornoInformes> EntornoInformes::de(ContextoApp &app) {
    auto e = std::make_shared<EntornoInformes>();
    e->impresoras = app.impresion.impresoras;
    e->dialogo = app.impresion.dialogo;
    e->compartir = app.impresion.compartir;
    e->guardarComo = app.impresion.guardarComo;
    e->webPie = app.ajustes.webPie;
    e->direccionQr = app.ajustes.verifactuQr;
    return e;
}

}  // namespace qx

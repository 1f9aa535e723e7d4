#include "features/informes/entorno_informes.h"

namespace qx {

namespace {
std::shared_ptr<EntornoInformes> &instalado() {
    static std::shared_ptr<EntornoInformes> e;
    return e;
}
}  // namespace

std::shared_ptr<TicketPrinter> EntornoInformes::impresoraTickets() const {
    TicketPrinter::Entorno ep;
    ep.impresoras = impresoras;
    ep.dialogo = dialogo;
    ep.compartir = compartir;
    ep.ajustes.webPie = webPie;
    ep.ajustes.direccionQr = direccionQr;
    return std::make_shared<TicketPrinter>(std::move(ep));
}

std::shared_ptr<EntornoInformes> EntornoInformes::actual() { return instalado(); }

std::shared_ptr<EntornoInformes> EntornoInformes::establecer(std::shared_ptr<EntornoInformes> e) {
    std::swap(instalado(), e);
    return e;
}

}  // namespace qx

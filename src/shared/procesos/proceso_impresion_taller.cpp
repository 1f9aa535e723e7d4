/*
 * Turns a record kind and an id into a print job or a reprint request. The three operations begin
 * with leer, which loads the row into one variant type; the ticket and station ones then branch on
 * the alternative it holds. Printers are built for each call from the members.
 */
#include "shared/procesos/proceso_impresion_taller.h"

namespace qx {

ProcesoImpresionTaller::ProcesoImpresionTaller(TallerRepository repositorio,
                                               EntornoImpresionTaller entorno, AjustesParte ajustes)
    : repo_(std::move(repositorio)), entorno_(std::move(entorno)), ajustes_(std::move(ajustes)) {}

// The flag chooses the lookup, and a missing row throws here, so callers receive a filled variant.
QCoro::Task<PartePrinter::Item> ProcesoImpresionTaller::leer(bool esReparacion, std::string id) {
    if (esReparacion) {
        std::optional<Reparacion> r = co_await repo_.reparacion(std::move(id));
        if (!r) throw ErrorTaller("El registro ya no existe");
        co_return PartePrinter::Item(std::move(*r));
    }
    std::optional<PedidoCita> p = co_await repo_.pedidoCita(std::move(id));
    if (!p) throw ErrorTaller("El registro ya no existe");
    co_return PartePrinter::Item(std::move(*p));
}

QCoro::Task<ResultadoImpresion>
ProcesoImpresionTaller::imprimirTicket(TenantConfig config, bool esReparacion, std::string id) {
    PartePrinter::Item item = co_await leer(esReparacion, std::move(id));
    // entorno_ is read after a suspension, so this object must outlive the task; the printer
    // itself lives in the coroutine until the print ends.
    TallerTicketPrinter printer(entorno_);
    if (auto *r = std::get_if<Reparacion>(&item))
        co_return co_await printer.imprimirReparacion(std::move(config), std::move(*r), true);
    co_return co_await printer.imprimirPedido(std::move(config),
                                              std::move(std::get<PedidoCita>(item)), true);
}

QCoro::Task<ResultadoImpresion>
ProcesoImpresionTaller::imprimirParte(TenantConfig config, bool esReparacion, std::string id) {
    PartePrinter::Item item = co_await leer(esReparacion, std::move(id));
    PartePrinter printer(entorno_, ajustes_);
    co_return co_await printer.imprimir(std::move(config), std::move(item));
}

QCoro::Task<void> ProcesoImpresionTaller::enviarAEstacion(bool esReparacion, std::string id) {
    PartePrinter::Item item = co_await leer(esReparacion, std::move(id));
    if (auto *r = std::get_if<Reparacion>(&item)) {
        // Completion means the repository accepted the call without throwing, not that a ticket
        // was printed.
        co_await repo_.pedirReimpresion(std::move(*r));
        co_return;
    }
    co_await repo_.pedirReimpresion(std::move(std::get<PedidoCita>(item)));
}

}  // namespace qx

/*
 * Serves the counter page and fills the session's sale hooks with the functions that print gift
 * receipts, choose tables and orders, and open the payment dialog. The hooks hold a pointer to the
 * context and reach the company and the settings through it when they are called, not when they
 * are registered.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/mesas/dialog_pedidos.h"
#include "features/mesas/selector_mesas.h"
#include "features/tpv/cobro/dialog_cobro.h"
#include "features/tpv/tpv_screen.h"
#include "shared/printing/ticket_printer.h"

namespace qx {

namespace {

// Built anew for each gift print, so it takes the printing environment as it stands at that
// moment.
TicketPrinter impresoraTickets(ContextoApp &app) {
    return TicketPrinter(app.impresion.entornoRecibo(app.ajustes));
}

// The printer is a local of the coroutine, so it stays alive until the awaited PDF is done. Lines
// and configuration come by value for the same reason: the caller's own may be gone by then.
QCoro::Task<QByteArray> pdfRegalo(ContextoApp *app, std::vector<LineaTicket> lineas,
                                  TenantConfig config) {
    TicketPrinter impresora = impresoraTickets(*app);
    co_return co_await impresora.generarPdfBytesRegalo(std::move(lineas), std::move(config));
}

QCoro::Task<ResultadoImpresion> imprimirRegalo(ContextoApp *app, std::vector<LineaTicket> lineas,
                                               TenantConfig config) {
    TicketPrinter impresora = impresoraTickets(*app);
    co_return co_await impresora.imprimirRegalo(std::move(lineas), std::move(config));
}

}  // namespace

void registrarPantallaTpv(AppRouter &router, ContextoApp &app) {
    GanchosTpv &g = ganchosTpv(app.sesion);
    ContextoApp *a = &app;
    // A hook already set is kept, here and below, so one placed beforehand wins and a second
    // registration on the same session changes nothing.
    if (!g.pdfRegalo)
        g.pdfRegalo = [a](std::vector<LineaTicket> l, TenantConfig c) {
            return pdfRegalo(a, std::move(l), std::move(c));
        };
    if (!g.imprimirRegalo)
        g.imprimirRegalo = [a](std::vector<LineaTicket> l, TenantConfig c) {
            return imprimirRegalo(a, std::move(l), std::move(c));
        };
    if (!g.mostrarMesas)
        g.mostrarMesas = [a](QWidget *contexto, std::function<void(MesaTPV)> libre,
                             std::function<void(MesaEnCocina)> ocupada) {
            // Read on each opening, so a changed number of tables shows the next time.
            const TenantConfig c = a->sesion.tenantConfig.value();
            abrirSelectorMesasMostrador(
                contexto, a->repositorios.cocina(a->sesion.empresaId.value()),
                static_cast<int>(c.mesasInterior), static_cast<int>(c.mesasTerraza),
                [libre](const MesaTPV &m) { libre(m); },
                [ocupada](const MesaEnCocina &m) { ocupada(m); });
        };
    if (!g.mostrarPedidos)
        g.mostrarPedidos = [a](QWidget *contexto, std::function<void(PedidoTPV)> nuevo,
                               std::function<void(PedidoEnCocina)> abierto) {
            abrirDialogoPedidosMostrador(
                contexto, a->repositorios.cocina(a->sesion.empresaId.value()),
                [nuevo](const PedidoTPV &p) { nuevo(p); },
                [abierto](const PedidoEnCocina &p) { abierto(p); });
        };
    if (!g.abrirCobro)
        g.abrirCobro = [a](QWidget *contexto, VentaCobro venta, std::vector<SerieFact> series) {
            return abrirCobro(contexto, *a, std::move(venta), std::move(series));
        };
    router.registrar(pantallas::kTpv, [&app](const PaginaRuta &p) -> QWidget * {
        return new TpvScreen(app, p.padre);
    });
}

}  // namespace qx

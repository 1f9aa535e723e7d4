/*
 * Connects the workshop to the rest of the program: its routes, the sale screens' buttons, the
 * detail sheet of a card and the printing of a record. The connections are functions stored in
 * hook sets found through the session, so the sale and card code can call them without knowing the
 * sheets. Each is set when still empty, and holds a pointer to the context, which must outlive its
 * calls. Printing goes from a hook to a coroutine that reports failure by throwing to whoever
 * awaits it.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "core/util/tareas.h"
#include "features/taller/consultas_taller_sheet.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/lista_pedidos_citas_screen.h"
#include "features/taller/lista_reparaciones_screen.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "features/taller/seguimiento_reparacion_screen.h"
#include "features/taller/taller_card.h"
#include "features/taller/taller_screen.h"
#include "features/tpv/tpv_screen.h"
#include "shared/procesos/proceso_impresion_taller.h"
#include "shared/widgets/aviso_impresion.h"
#include "shared/widgets/qx_snack.h"

#include <stdexcept>

namespace qx {

namespace {

// Awaits the sheet and drops its result, which leaves a task of void to hand to sinEsperar. The
// optional employee is moved through, so it belongs to the coroutine and not to the button's
// handler.
QCoro::Task<void> nuevaReparacionDesdeVenta(QWidget *contexto, ContextoApp *app,
                                            std::optional<std::string> dependiente) {
    co_await mostrarNuevaReparacion(contexto, *app, std::move(dependiente));
}

QCoro::Task<void> nuevoPedidoDesdeVenta(QWidget *contexto, ContextoApp *app,
                                        std::optional<std::string> dependiente) {
    co_await mostrarNuevoPedidoCita(contexto, *app, std::move(dependiente));
}

// The counter's and the waiter's workshop buttons open the sheets and lists of the
// workshop (results unused: the live lists show every change).
void conectarGanchosVenta(ContextoApp &app) {
    // The same hook set that the counter's registration fills, but other members of it, so the two
    // registrations can run in either order.
    GanchosTpv &g = ganchosTpv(app.sesion);
    ContextoApp *a = &app;
    if (!g.nuevaReparacion)
        g.nuevaReparacion = [a](QWidget *c, std::optional<std::string> d) {
            sinEsperar(nuevaReparacionDesdeVenta(c, a, std::move(d)));
        };
    if (!g.nuevoPedidoCita)
        g.nuevoPedidoCita = [a](QWidget *c, std::optional<std::string> d) {
            sinEsperar(nuevoPedidoDesdeVenta(c, a, std::move(d)));
        };
    if (!g.listaReparaciones)
        g.listaReparaciones = [a](QWidget *c) { abrirListaReparaciones(c, *a); };
    if (!g.listaPedidosCitas)
        g.listaPedidosCitas = [a](QWidget *c) { abrirListaPedidosCitas(c, *a); };
    if (!g.consultasTaller) g.consultasTaller = [a](QWidget *c) { mostrarConsultasTaller(c, *a); };
}

// A tapped card opens the record's detail sheet.
void conectarDetalleTaller(ContextoApp &app) {
    taller::GanchosTaller &g = taller::ganchosTaller(app.sesion);
    ContextoApp *a = &app;
    // The pointer is copied into the lambdas; capturing g or the local a by reference would leave
    // them dangling once this function returns.
    if (!g.detalleReparacion)
        g.detalleReparacion = [a](QWidget *c, const Reparacion &r) {
            sinEsperar(mostrarDetalleTaller(c, *a, r));
        };
    if (!g.detallePedidoCita)
        g.detallePedidoCita = [a](QWidget *c, const PedidoCita &p) {
            sinEsperar(mostrarDetalleTaller(c, *a, p));
        };
}

// "Ticket" and "Parte" of the detail sheet: the record as stored, read again by its id,
// on this device's printers. A print that did not happen is the sheet's error; a PDF
// saved instead tells where it went.
QCoro::Task<void> imprimirRegistroTaller(QPointer<QWidget> contexto, ContextoApp *app, bool parte,
                                         bool esReparacion, Json fila) {
    // A missing id reads as an empty string and stops here, before any printer is touched, since
    // the record is found again by that id alone.
    const std::string id = fila.value("id", std::string());
    if (id.empty()) throw std::runtime_error("El registro no tiene identificador");
    // Copied from the context's environment for this one print; the members not named here keep
    // their defaults.
    EntornoImpresionTaller e;
    e.impresoras = app->impresion.impresoras;
    e.dialogo = app->impresion.dialogo;
    e.compartir = app->impresion.compartir;
    e.logos = app->impresion.logos;
    const std::string empresa = app->sesion.empresaId.value();
    ProcesoImpresionTaller proceso(app->repositorios.taller(empresa), std::move(e),
                                   AjustesParte{app->ajustes.webApp, app->ajustes.webPie});
    TenantConfig config = app->sesion.tenantConfig.value();
    // The task is made before it is awaited: this compiler mishandles temporaries made
    // inside a co_await expression.
    QCoro::Task<ResultadoImpresion> tarea =
        parte ? proceso.imprimirParte(std::move(config), esReparacion, id)
              : proceso.imprimirTicket(std::move(config), esReparacion, id);
    // The process and the task are locals of this coroutine, so both live until the print ends.
    const ResultadoImpresion r = co_await std::move(tarea);
    // Not printed and with a text, such as a printer's error, becomes an exception. Not printed
    // with an empty text goes on to the notice below, as do all printed results.
    if (!r.impreso && !r.aviso.isEmpty()) throw std::runtime_error(r.aviso.toStdString());
    // The sheet may have been closed while the print ran; the QPointer is then null instead of
    // dangling.
    AvisoImpresion::avisar(
        contexto,
        parte ? AvisoImpresion::Impreso::ParteTaller : AvisoImpresion::Impreso::TicketTaller, r);
}

// Both hooks share one coroutine, and its third argument tells them apart: false prints the
// ticket, true the "Parte". They return the task instead of letting it run alone, so the caller
// can await it and catch what it throws.
void conectarImpresionTaller(ContextoApp &app) {
    taller::GanchosTaller &g = taller::ganchosTaller(app.sesion);
    ContextoApp *a = &app;
    if (!g.imprimirTicket)
        g.imprimirTicket = [a](QWidget *c, bool esReparacion, Json fila) {
            return imprimirRegistroTaller(c, a, false, esReparacion, std::move(fila));
        };
    if (!g.imprimirParte)
        g.imprimirParte = [a](QWidget *c, bool esReparacion, Json fila) {
            return imprimirRegistroTaller(c, a, true, esReparacion, std::move(fila));
        };
}

// The comparison is exact: "true" asks for the header, while "1", "True" or no argument leaves it
// out.
bool conCabeceraTaller(const PaginaRuta &p) {
    return p.args.value(QStringLiteral("cabecera")) == QStringLiteral("true");
}

}  // namespace

void registrarPantallasTaller(AppRouter &router, ContextoApp &app) {
    // The hooks belong to the session and not to the router, so they work from the sale screens
    // even if no workshop page is ever opened.
    conectarGanchosVenta(app);
    conectarDetalleTaller(app);
    conectarImpresionTaller(app);
    router.registrar(pantallas::kTaller,
                     [&app](const PaginaRuta &) -> QWidget * { return new TallerScreen(app); });
    router.registrar(pantallas::kListaReparaciones, [&app](const PaginaRuta &p) -> QWidget * {
        return new ListaReparacionesScreen(app, conCabeceraTaller(p));
    });
    router.registrar(pantallas::kListaPedidosCitas, [&app](const PaginaRuta &p) -> QWidget * {
        return new ListaPedidosCitasScreen(app, conCabeceraTaller(p));
    });
    // The id is passed on as the path gives it, even when empty.
    router.registrar(pantallas::kSeguimientoReparacion, [&app](const PaginaRuta &p) -> QWidget * {
        return new SeguimientoReparacionScreen(app, p.params.value(QStringLiteral("id")));
    });
}

}  // namespace qx

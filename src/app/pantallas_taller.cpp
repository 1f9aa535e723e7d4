#include "app/pantallas.h"

#include "core/util/tareas.h"
#include "features/taller/consultas_taller_sheet.h"
#include "features/taller/detalle_taller_sheet.h"
#include "features/taller/lista_reparaciones_screen.h"
#include "features/taller/nuevo_pedido_cita_sheet.h"
#include "features/taller/piezas_taller.h"
#include "features/taller/taller_screen.h"
#include "features/tpv/tpv_screen.h"

namespace qx {

namespace {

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
    if (!g.detalleReparacion)
        g.detalleReparacion = [a](QWidget *c, const Reparacion &r) {
            sinEsperar(mostrarDetalleTaller(c, *a, r));
        };
    if (!g.detallePedidoCita)
        g.detallePedidoCita = [a](QWidget *c, const PedidoCita &p) {
            sinEsperar(mostrarDetalleTaller(c, *a, p));
        };
}

bool conCabeceraTaller(const PaginaRuta &p) {
    return p.args.value(QStringLiteral("cabecera")) == QStringLiteral("true");
}

}  // namespace

void registrarPantallasTaller(AppRouter &router, ContextoApp &app) {
    conectarGanchosVenta(app);
    conectarDetalleTaller(app);
    router.registrar(QStringLiteral("TallerScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new TallerScreen(app); });
    router.registrar(QStringLiteral("ListaReparacionesScreen"),
                     [&app](const PaginaRuta &p) -> QWidget * {
                         return new ListaReparacionesScreen(app, conCabeceraTaller(p));
                     });
    router.registrar(QStringLiteral("ListaPedidosCitasScreen"),
                     [&app](const PaginaRuta &p) -> QWidget * {
                         return new ListaPedidosCitasScreen(app, conCabeceraTaller(p));
                     });
}

}  // namespace qx

/*
 * Registers the reports page and the sales, tickets and closings lists. The tickets and closings
 * screens also receive a route to return to, taken from the page's arguments.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"
#include "sesion/router/rutas.h"

#include "features/informes/cierres_screen.h"
#include "features/informes/informes_screen.h"
#include "features/informes/tickets_screen.h"
#include "features/informes/ventas_screen.h"

namespace qx {

namespace {

// The default serves only when the argument is absent: without "volver" the tickets page gets
// rutas::kInformes, and with it the given value, even an empty one.
QString volver(const PaginaRuta &p, QLatin1StringView porDefecto) {
    return p.args.value(QStringLiteral("volver"), QString(porDefecto));
}

}  // namespace

void registrarPantallasInformes(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kInformes,
                     [&app](const PaginaRuta &) -> QWidget * { return new InformesScreen(app); });
    router.registrar(pantallas::kVentas,
                     [&app](const PaginaRuta &) -> QWidget * { return new VentasScreen(app); });
    router.registrar(pantallas::kTickets, [&app](const PaginaRuta &p) -> QWidget * {
        return new TicketsScreen(app, volver(p, rutas::kInformes));
    });
    router.registrar(pantallas::kCierres, [&app](const PaginaRuta &p) -> QWidget * {
        return new CierresScreen(app, volver(p, rutas::kInformes));
    });
}

}  // namespace qx

/*
 * Ties the options page and its sub-pages to factories, so each screen is built when the router
 * asks for its page and not at registration.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/opciones/diseno_facturas_screen.h"
#include "features/opciones/mi_negocio_screen.h"
#include "features/opciones/modulos_screen.h"
#include "features/opciones/opciones_screen.h"
#include "features/opciones/series_cobro.h"

namespace qx {

// The factories keep a reference to the context, not a copy, so it must outlive the router's last
// use of them. The route argument goes unnamed because none of these pages takes parameters.
void registrarPantallasOpciones(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kOpciones,
                     [&app](const PaginaRuta &) -> QWidget * { return new OpcionesScreen(app); });
    router.registrar(pantallas::kMiNegocio,
                     [&app](const PaginaRuta &) -> QWidget * { return new MiNegocioScreen(app); });
    router.registrar(pantallas::kModulos,
                     [&app](const PaginaRuta &) -> QWidget * { return new ModulosScreen(app); });
    router.registrar(pantallas::kSeriesCobro,
                     [&app](const PaginaRuta &) -> QWidget * { return new SeriesCobro(app); });
    router.registrar(pantallas::kDisenoFacturas, [&app](const PaginaRuta &) -> QWidget * {
        return new DisenoFacturasScreen(app);
    });
}

}  // namespace qx

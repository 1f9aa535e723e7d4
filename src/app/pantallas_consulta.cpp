/*
 * Ties the consultation and management routes to factories that build each screen when its page is
 * asked for; both need nothing from the route, just the context.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/consultar/consultar_screen.h"
#include "features/gestion/gestion_screen.h"

namespace qx {

void registrarPantallasConsulta(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kConsultar,
                     [&app](const PaginaRuta &) -> QWidget * { return new ConsultarScreen(app); });
    router.registrar(pantallas::kGestion,
                     [&app](const PaginaRuta &) -> QWidget * { return new GestionScreen(app); });
}

}  // namespace qx

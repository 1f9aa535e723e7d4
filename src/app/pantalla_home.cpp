/*
 * Registers the maker of the home page, which builds a new HomeScreen on the shared context at
 * each call.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/home/home_screen.h"

namespace qx {

void registrarPantallaHome(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kHome,
                     [&app](const PaginaRuta &) -> QWidget * { return new HomeScreen(app); });
}

}  // namespace qx

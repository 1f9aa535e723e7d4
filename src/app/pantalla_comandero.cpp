/*
 * Registers the maker of the kComandero page; `app` is captured by reference and must outlive the
 * router's use of it.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/comandero/comandero_screen.h"

namespace qx {

void registrarPantallaComandero(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kComandero,
                     [&app](const PaginaRuta &) -> QWidget * { return new ComanderoScreen(app); });
}

}  // namespace qx

/*
 * Ties the route of the responsible declaration to a factory that builds its screen from the
 * shared context when asked.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/verifactu/declaracion_responsable_screen.h"

namespace qx {

void registrarPantallasVerifactu(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kDeclaracionResponsable, [&app](const PaginaRuta &) -> QWidget * {
        return new DeclaracionResponsableScreen(app);
    });
}

}  // namespace qx

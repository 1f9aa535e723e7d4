/*
 * Ties the employee selection route to a factory that builds its screen from the shared context
 * when asked.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/auth/seleccion_usuario_screen.h"

namespace qx {

void registrarPantallaSeleccionUsuario(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kSeleccionUsuario, [&app](const PaginaRuta &) -> QWidget * {
        return new SeleccionUsuarioScreen(app);
    });
}

}  // namespace qx

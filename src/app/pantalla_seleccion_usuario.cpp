#include "app/pantallas.h"

#include "features/auth/seleccion_usuario_screen.h"

namespace qx {

void registrarPantallaSeleccionUsuario(AppRouter &router, ContextoApp &app) {
    router.registrar(
        QStringLiteral("SeleccionUsuarioScreen"),
        [&app](const PaginaRuta &) -> QWidget * { return new SeleccionUsuarioScreen(app); });
}

}  // namespace qx

#include "app/pantallas.h"

namespace qx {

void registrarPantallaSeleccionUsuario(AppRouter &router, ContextoApp &app) {
    (void)router;
    (void)app;
}

}  // namespace qx

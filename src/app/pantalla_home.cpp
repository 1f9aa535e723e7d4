#include "app/pantallas.h"

namespace qx {

void registrarPantallaHome(AppRouter &router, ContextoApp &app) {
    (void)router;
    (void)app;
}

}  // namespace qx

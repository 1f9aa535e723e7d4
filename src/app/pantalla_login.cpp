#include "app/pantallas.h"

namespace qx {

void registrarPantallaLogin(AppRouter &router, ContextoApp &app) {
    (void)router;
    (void)app;
}

}  // namespace qx

#include "app/pantallas.h"

namespace qx {

void registrarPantallasConsulta(AppRouter &router, ContextoApp &app) {
    (void)router;
    (void)app;
}

}  // namespace qx

/*
 * Registers no route; the casts just keep unused-parameter warnings away.
 */
#include "app/pantallas.h"

namespace qx {

void registrarPantallasInicio(AppRouter &router, ContextoApp &app) {
    (void)router;
    (void)app;
}

}  // namespace qx

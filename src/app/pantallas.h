#pragma once
// The screens each area adds to the router, registered by the root app at start.

#include "core/providers/contexto_app.h"
#include "core/router/app_router.h"

namespace qx {

// Sign-in and employee selection.
void registrarPantallasAcceso(AppRouter &router, ContextoApp &app);
// Home screen, document search and the products-and-clients menu.
void registrarPantallasInicio(AppRouter &router, ContextoApp &app);

}  // namespace qx

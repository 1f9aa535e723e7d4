/*
 * Ties the login route to a factory that builds a LoginScreen for the page, handing it the
 * router's own notifier.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/auth/login_screen.h"

namespace qx {

void registrarPantallaLogin(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kLogin, [&app](const PaginaRuta &) -> QWidget * {
        return new LoginScreen(app, app.router.notifier());
    });
}

}  // namespace qx

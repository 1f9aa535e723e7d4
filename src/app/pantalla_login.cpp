#include "app/pantallas.h"

#include "sesion/router/pantallas.h"

#include "features/auth/login_screen.h"

namespace qx {

void registrarPantallaLogin(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kLogin, [&app](const PaginaRuta &) -> QWidget * {
        return new LoginScreen(app, app.router.notifier());
    });
}

}  // namespace qx

#include "app/pantallas.h"

#include "features/auth/login_screen.h"

namespace qx {

void registrarPantallaLogin(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("LoginScreen"), [&app](const PaginaRuta &) -> QWidget * {
        return new LoginScreen(app, app.router.notifier());
    });
}

}  // namespace qx

#include "app/pantallas.h"

#include "features/home/home_screen.h"

namespace qx {

void registrarPantallaHome(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("HomeScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new HomeScreen(app); });
}

}  // namespace qx

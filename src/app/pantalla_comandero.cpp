#include "app/pantallas.h"

#include "features/comandero/comandero_screen.h"

namespace qx {

void registrarPantallaComandero(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("ComanderoScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new ComanderoScreen(app); });
}

}  // namespace qx

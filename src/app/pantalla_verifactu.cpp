#include "app/pantallas.h"

#include "features/verifactu/declaracion_responsable_screen.h"

namespace qx {

void registrarPantallasVerifactu(AppRouter &router, ContextoApp &app) {
    router.registrar(
        QStringLiteral("DeclaracionResponsableScreen"),
        [&app](const PaginaRuta &) -> QWidget * { return new DeclaracionResponsableScreen(app); });
}

}  // namespace qx

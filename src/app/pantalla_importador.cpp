#include "app/pantallas.h"

#include "features/importador/importador_screen.h"

namespace qx {

void registrarPantallaImportador(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("ImportadorScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new ImportadorScreen(app); });
}

}  // namespace qx

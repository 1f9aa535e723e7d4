#include "app/pantallas.h"

#include "features/productos/catalogo_screen.h"
#include "features/productos/editor_rapido_screen.h"
#include "features/productos/familias_screen.h"
#include "features/productos/stock_screen.h"

namespace qx {

void registrarPantallasProductos(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("CatalogoScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new CatalogoScreen(app); });
    router.registrar(QStringLiteral("FamiliasScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new FamiliasScreen(app); });
    router.registrar(QStringLiteral("EditorRapidoScreen"), [&app](const PaginaRuta &) -> QWidget * {
        return new EditorRapidoScreen(app);
    });
    router.registrar(QStringLiteral("StockScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new StockScreen(app); });
}

}  // namespace qx

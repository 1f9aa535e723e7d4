/*
 * Ties the catalogue, families, quick editor and stock pages to factories that build a new screen
 * whenever the router asks for one.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/productos/catalogo_screen.h"
#include "features/productos/editor_rapido_screen.h"
#include "features/productos/familias_screen.h"
#include "features/productos/stock_screen.h"

namespace qx {

// Nothing is built here: each lambda stores a reference to the context and uses it later, so the
// context has to outlive the router's calls.
void registrarPantallasProductos(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kCatalogo,
                     [&app](const PaginaRuta &) -> QWidget * { return new CatalogoScreen(app); });
    router.registrar(pantallas::kFamilias,
                     [&app](const PaginaRuta &) -> QWidget * { return new FamiliasScreen(app); });
    router.registrar(pantallas::kEditorRapido, [&app](const PaginaRuta &) -> QWidget * {
        return new EditorRapidoScreen(app);
    });
    router.registrar(pantallas::kStock,
                     [&app](const PaginaRuta &) -> QWidget * { return new StockScreen(app); });
}

}  // namespace qx

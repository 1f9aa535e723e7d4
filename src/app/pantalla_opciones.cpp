#include "app/pantallas.h"

#include "features/opciones/mi_negocio_screen.h"
#include "features/opciones/modulos_screen.h"
#include "features/opciones/opciones_screen.h"

namespace qx {

void registrarPantallasOpciones(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("OpcionesScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new OpcionesScreen(app); });
    router.registrar(QStringLiteral("MiNegocioScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new MiNegocioScreen(app); });
    router.registrar(QStringLiteral("ModulosScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new ModulosScreen(app); });
}

}  // namespace qx

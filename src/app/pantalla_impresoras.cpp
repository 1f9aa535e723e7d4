/*
 * Registers the printer and device pages.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/opciones/dispositivos_screen.h"
#include "features/opciones/impresora_screen.h"

namespace qx {

void registrarPantallasImpresoras(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kImpresora, [&app](const PaginaRuta &) -> QWidget * {
        // The printers are read when the page is built, not at registration, so a facility put in
        // between the two is used.
        return new ImpresoraScreen(app, app.impresion.impresoras);
    });
    router.registrar(pantallas::kDispositivos, [&app](const PaginaRuta &) -> QWidget * {
        return new DispositivosScreen(app);
    });
}

}  // namespace qx

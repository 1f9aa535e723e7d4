#include "app/pantallas.h"

#include "features/consultar/consultar_screen.h"
#include "features/gestion/gestion_screen.h"

namespace qx {

void registrarPantallasConsulta(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("ConsultarScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new ConsultarScreen(app); });
    router.registrar(QStringLiteral("GestionScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new GestionScreen(app); });
}

}  // namespace qx

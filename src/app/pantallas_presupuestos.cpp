#include "app/pantallas.h"

#include "features/presupuestos/editor_presupuesto_capitulado_screen.h"

namespace qx {

void registrarPantallasPresupuestos(AppRouter &router, ContextoApp &app) {
    router.registrar(QStringLiteral("EditorPresupuestoCapituladoScreen"),
                     [&app](const PaginaRuta &p) -> QWidget * {
                         return new EditorPresupuestoCapituladoScreen(
                             app, p.params.value(QStringLiteral("id")));
                     });
}

}  // namespace qx

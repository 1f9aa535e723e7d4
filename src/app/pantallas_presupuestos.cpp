/*
 * Ties the quote editor and the quote list to factories; the editor takes its id from the path
 * parameters, the list its way back from the arguments.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"
#include "sesion/router/rutas.h"

#include "features/presupuestos/editor_presupuesto_capitulado_screen.h"
#include "features/presupuestos/lista_presupuestos_capitulados_screen.h"

namespace qx {

void registrarPantallasPresupuestos(AppRouter &router, ContextoApp &app) {
    router.registrar(
        pantallas::kEditorPresupuestoCapitulado, [&app](const PaginaRuta &p) -> QWidget * {
            return new EditorPresupuestoCapituladoScreen(app, p.params.value(QStringLiteral("id")));
        });
    router.registrar(pantallas::kListaPresupuestosCapitulados,
                     [&app](const PaginaRuta &p) -> QWidget * {
                         // Without "volver" the list goes back to the home route. The constant is
                         // wrapped in QString so that both branches of the conditional have one
                         // type.
                         const QString volver = p.args.value(QStringLiteral("volver"));
                         return new ListaPresupuestosCapituladosScreen(
                             app, volver.isEmpty() ? QString(rutas::kInicio) : volver);
                     });
}

}  // namespace qx

/*
 * Registers the staff pages: users, time control and its reports. Each maker builds a new screen
 * when called and ignores the route's data; `app` is held by reference, so it must outlive the
 * makers kept by the router.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/control_horario/control_horario_screen.h"
#include "features/control_horario/informes_horario_screen.h"
#include "features/opciones/usuarios_screen.h"

namespace qx {

void registrarPantallasPersonal(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kUsuarios,
                     [&app](const PaginaRuta &) -> QWidget * { return new UsuariosScreen(app); });
    router.registrar(pantallas::kControlHorario, [&app](const PaginaRuta &) -> QWidget * {
        return new ControlHorarioScreen(app);
    });
    router.registrar(pantallas::kInformesHorario, [&app](const PaginaRuta &) -> QWidget * {
        return new InformesHorarioScreen(app);
    });
}

}  // namespace qx

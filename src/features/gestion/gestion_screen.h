#pragma once
// "/gestion" and "/productos": the menu that leads to the client list and to the four
// catalogue screens. The cards are the same for every role and application mode; each
// pushes its route on top of the menu.

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

namespace qx {

class GestionScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit GestionScreen(ContextoApp &app, QWidget *parent = nullptr);

    // The five cards, in order.
    static const std::vector<DestinoMenu> &destinos();
};

}  // namespace qx

#pragma once
// "/opciones": the company's settings menu, eight cards that each push one settings
// page on top of it. It holds no data; who may be here is the router's rule (the
// administrator unlock given by the home screen's options gate).

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

#include <vector>

namespace qx {

class OpcionesScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit OpcionesScreen(ContextoApp &app, QWidget *parent = nullptr);

    // The eight cards, in order.
    static const std::vector<DestinoMenu> &destinos();
};

}  // namespace qx

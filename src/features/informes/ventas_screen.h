#pragma once
// "/ventas", the sales menu (the counter, tickets, closings and invoices). Every card pushes
// its route on top of the page.

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

#include <vector>

namespace qx {

class VentasScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit VentasScreen(ContextoApp &app, QWidget *parent = nullptr);
    static const std::vector<DestinoMenu> &destinos();
};

}  // namespace qx

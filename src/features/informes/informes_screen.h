#pragma once
// "/informes", the reports hub (eight cards: closings, tickets, the invoice report, the
// document lists and the chaptered budgets). Every card pushes its route on top of the page.

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

#include <vector>

namespace qx {

class InformesScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit InformesScreen(ContextoApp &app, QWidget *parent = nullptr);
    static const std::vector<DestinoMenu> &destinos();
};

}  // namespace qx

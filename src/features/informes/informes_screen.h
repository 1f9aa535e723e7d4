#pragma once
// "/informes", the reports hub (up to eight cards: closings, tickets, the invoice report,
// the document lists and the chaptered budgets), those the company's kind and modules
// offer it (`ofrece`). Every card pushes its route on top of the page.

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

#include <vector>

namespace qx {

class InformesScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit InformesScreen(ContextoApp &app, QWidget *parent = nullptr);
    // Every card, in order.
    static const std::vector<DestinoMenu> &destinos();
    // The cards the company `config` is offered.
    static std::vector<DestinoMenu> destinos(const TenantConfig &config);
};

}  // namespace qx

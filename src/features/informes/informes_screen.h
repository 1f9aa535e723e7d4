#pragma once
// "/informes", the reports hub (eight cards: closings, tickets, the invoice report, the
// document lists and the chaptered budgets), and "/ventas", the sales menu (the counter,
// tickets, closings and invoices). Every card pushes its route on top of the page.

#include "sesion/contexto_app.h"
#include "shared/widgets/menu_screen.h"

#include <vector>

namespace qx {

struct DestinoInforme {
    const char *titulo;
    const char *subtitulo;
    QRgb color;
    const char *ruta;
};

class InformesScreen : public MenuScreen {
    Q_OBJECT
public:
    explicit InformesScreen(ContextoApp &app, QWidget *parent = nullptr);
    static const std::vector<DestinoInforme> &destinos();
};

class VentasScreen : public MenuScreen {
    Q_OBJECT
public:
    explicit VentasScreen(ContextoApp &app, QWidget *parent = nullptr);
    static const std::vector<DestinoInforme> &destinos();
};

}  // namespace qx

#pragma once
// "/gestion" and "/productos": the menu that leads to the client list and to the four
// catalogue screens. The cards are the same for every role and application mode; each
// pushes its route on top of the menu.

#include "sesion/contexto_app.h"
#include "shared/widgets/menu_screen.h"

namespace qx {

class GestionScreen : public MenuScreen {
    Q_OBJECT
public:
    explicit GestionScreen(ContextoApp &app, QWidget *parent = nullptr);

    struct Destino {
        const char *titulo;
        const char *subtitulo;
        QRgb color;
        const char *ruta;
    };
    // The five cards, in order.
    static const std::vector<Destino> &destinos();
};

}  // namespace qx

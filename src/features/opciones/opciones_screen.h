#pragma once
// "/opciones": the company's settings menu, eight cards that each push one settings
// page on top of it. It holds no data; who may be here is the router's rule (the
// administrator unlock given by the home screen's options gate).

#include "sesion/contexto_app.h"
#include "shared/widgets/menu_screen.h"

#include <vector>

namespace qx {

class OpcionesScreen : public MenuScreen {
    Q_OBJECT
public:
    explicit OpcionesScreen(ContextoApp &app, QWidget *parent = nullptr);

    struct Destino {
        const char *titulo;
        const char *subtitulo;
        QRgb color;
        const char *ruta;
    };
    // The eight cards, in order.
    static const std::vector<Destino> &destinos();
};

}  // namespace qx

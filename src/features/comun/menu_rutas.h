#pragma once
// A menu page of cards that each push a route on top of it: the hubs of the settings,
// the catalogue and clients, the reports and the sales. Its back button goes back through
// the router (`AppRouter::volver()`, to `rutaVolver` with no page below), its home button
// home.

#include "sesion/router/app_router.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/menu_screen.h"

#include <QRgb>

#include <vector>

namespace qx {

// One card: its two lines, its colour, the route it pushes and its symbol.
struct DestinoMenu {
    const char *titulo;
    const char *subtitulo;
    QRgb color;
    QLatin1StringView ruta;
    Icono icono;
};

class MenuRutas : public MenuScreen {
    Q_OBJECT
public:
    // `grosor`: the width of the symbols' lines (0: each glyph's own).
    MenuRutas(QString titulo, const std::vector<DestinoMenu> &destinos, AppRouter &router,
              QString rutaVolver, qreal grosor = 0, QWidget *parent = nullptr);
};

}  // namespace qx

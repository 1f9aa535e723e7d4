#pragma once
// The top bar of a screen: the shared bar whose back button goes back through the router
// (one page down the stack, or where the route says), the way Escape and Alt+Left do, so
// no screen decides its own way back. A screen whose back must first do something of its
// own (ask before discarding changes, leave an edit, save the open order) gives it as
// `setAntesDeVolver`: the bar goes back only when that returns true.

#include "sesion/router/app_router.h"
#include "shared/widgets/barra_superior.h"

#include <functional>

namespace qx {

class BarraPagina : public BarraSuperior {
public:
    BarraPagina(AppRouter &router, QWidget *parent);

    // The back button (the bar's rounded square with the arrow).
    BarraBtn *atras(const QString &nombre = QStringLiteral("botonAtras"),
                    const QString &ayuda = QStringLiteral("Volver"));
    // The home button, the same square with a house: to the start page.
    BarraBtn *inicio(const QString &nombre = QStringLiteral("botonInicio"));

    // What runs before going back; false keeps the page.
    void setAntesDeVolver(std::function<bool()> antes) { antes_ = std::move(antes); }
    // Where back goes when no page is below this one (empty: where the route says).
    void setSiNoHay(QString ruta) { siNoHay_ = std::move(ruta); }
    // Goes back as the back button does.
    void volverAtras();

private:
    AppRouter &router_;
    std::function<bool()> antes_;
    QString siNoHay_;
};

}  // namespace qx

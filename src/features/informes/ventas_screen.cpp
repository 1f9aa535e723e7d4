/*
 * Supplies the fixed cards of the sales menu and passes them, with the app's router and the home
 * route, to the MenuRutas base, which gets everything it needs at construction.
 */
#include "features/informes/ventas_screen.h"

#include "sesion/router/rutas.h"

namespace qx {

const std::vector<DestinoMenu> &VentasScreen::destinos() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<DestinoMenu> lista{
        {"TPV", "Caja · tickets · cobros", 0xFFE8533A, rutas::kVentasTpv, Icono::Caja},
        {"Tickets", "Listado · rectificativos", 0xFF1A916E, rutas::kVentasTickets,
         Icono::Documento},
        {"Cierre de caja", "Z diario · resumen", 0xFFB07D04, rutas::kVentasCierres, Icono::Grafica},
        {"Facturas", "Emitidas · pendientes", 0xFF7864C8, rutas::kVentasFacturas, Icono::Documento},
    };
    return lista;
}

VentasScreen::VentasScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Ventas"), destinos(), app.router, QString(rutas::kInicio), 0,
                parent) {
    setObjectName(QStringLiteral("VentasScreen"));
}

}  // namespace qx

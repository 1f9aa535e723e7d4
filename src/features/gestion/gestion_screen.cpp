/*
 * Hands a fixed table of cards, each with a title, a subtitle, a colour, a route and an icon, to
 * the generic menu base, along with the router and the start route.
 */
#include "features/gestion/gestion_screen.h"

#include "sesion/router/rutas.h"
#include "shared/widgets/iconos.h"

namespace qx {

const std::vector<DestinoMenu> &GestionScreen::destinos() {
    // Built on the first call and shared from then on. The accessor is static, so the constructor
    // can pass the list to the base class before this object exists.
    static const std::vector<DestinoMenu> lista{
        {"Clientes", "Fichas · historial · buscar", 0xFF1A916E, rutas::kClientesLista,
         Icono::Personas},
        {"Productos", "Catálogo completo · buscar", 0xFFB07D04, rutas::kProductosCatalogo,
         Icono::Caja},
        {"Familias", "Categorías · grupos", 0xFF7864C8, rutas::kProductosFamilias,
         Icono::Categorias},
        {"Stock", "Inventario · alertas · reposición", 0xFF059669, rutas::kProductosStock,
         Icono::Inventario},
        {"Editor de precios", "Actualización rápida · masiva", 0xFFD97706,
         rutas::kProductosEditorRapido, Icono::NotaLapiz},
    };
    return lista;
}

GestionScreen::GestionScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Productos/Clientes"), destinos(), app.router,
                QString(rutas::kInicio), 0, parent) {
    setObjectName(QStringLiteral("GestionScreen"));
}

}  // namespace qx

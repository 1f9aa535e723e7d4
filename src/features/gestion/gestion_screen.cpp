#include "features/gestion/gestion_screen.h"

#include "shared/widgets/iconos.h"

namespace qx {

const std::vector<DestinoMenu> &GestionScreen::destinos() {
    static const std::vector<DestinoMenu> lista{
        {"Clientes", "Fichas · historial · buscar", 0xFF1A916E, "/clientes/lista", Icono::Personas},
        {"Productos", "Catálogo completo · buscar", 0xFFB07D04, "/productos/catalogo", Icono::Caja},
        {"Familias", "Categorías · grupos", 0xFF7864C8, "/productos/familias", Icono::Categorias},
        {"Stock", "Inventario · alertas · reposición", 0xFF059669, "/productos/stock",
         Icono::Inventario},
        {"Editor de precios", "Actualización rápida · masiva", 0xFFD97706,
         "/productos/editor-rapido", Icono::NotaLapiz},
    };
    return lista;
}

GestionScreen::GestionScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Productos/Clientes"), destinos(), app.router, QStringLiteral("/"),
                0, parent) {
    setObjectName(QStringLiteral("GestionScreen"));
}

}  // namespace qx

/*
 * Supplies the shared route menu with the client area's two entries, the list and a new client;
 * the base class does the rest.
 */
#include "features/clientes/clientes_screen.h"

#include "sesion/router/rutas.h"

namespace qx {

namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<DestinoMenu> &destinosClientes() {
    static const std::vector<DestinoMenu> lista{
        {"Lista de clientes", "Buscar · filtrar", 0xFF1A916E, rutas::kClientesLista,
         Icono::Personas},
        {"Nuevo cliente", "Crear ficha", 0xFFE8533A, rutas::kClientesNuevo, Icono::PersonaMas},
    };
    return lista;
}

}  // namespace

ClientesScreen::ClientesScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Clientes"), destinosClientes(), app.router,
                QString(rutas::kGestion), 0, parent) {
    setObjectName(QStringLiteral("ClientesScreen"));
}

}  // namespace qx

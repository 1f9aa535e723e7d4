/*
 * Ties the client menu, list and record pages to factories; the record page alone reads its route.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/clientes/clientes_screen.h"
#include "features/clientes/ficha_cliente_screen.h"
#include "features/clientes/lista_clientes_screen.h"

namespace qx {

void registrarPantallasClientes(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kClientes,
                     [&app](const PaginaRuta &) -> QWidget * { return new ClientesScreen(app); });
    router.registrar(pantallas::kListaClientes, [&app](const PaginaRuta &) -> QWidget * {
        return new ListaClientesScreen(app);
    });
    router.registrar(pantallas::kFichaCliente, [&app](const PaginaRuta &p) -> QWidget * {
        // An empty id opens a record with no identifier, and the query then decides the last
        // argument: proveedor=true gives true, while "1" or nothing gives false. With an id the
        // query is ignored.
        const QString id = p.params.value(QStringLiteral("id"));
        if (id.isEmpty())
            return new FichaClienteScreen(app, std::nullopt,
                                          p.query.value(QStringLiteral("proveedor")) ==
                                              QStringLiteral("true"));
        return new FichaClienteScreen(app, id.toStdString(), false);
    });
}

}  // namespace qx

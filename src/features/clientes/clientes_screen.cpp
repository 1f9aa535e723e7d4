#include "features/clientes/clientes_screen.h"

#include "features/clientes/piezas_clientes.h"
#include "shared/widgets/iconos.h"

namespace qx {

namespace {

QList<MenuCard> tarjetas(AppRouter &router) {
    using namespace clientes;
    return {
        MenuCard{QStringLiteral("Lista de clientes"), QStringLiteral("Buscar · filtrar"),
                 icono(Icono::Personas, kVerde), kVerde,
                 [&router] { router.push(QStringLiteral("/clientes/lista")); }},
        MenuCard{QStringLiteral("Nuevo cliente"), QStringLiteral("Crear ficha"),
                 qx::icono(Icono::PersonaMas, kNaranja), kNaranja,
                 [&router] { router.push(QStringLiteral("/clientes/nuevo")); }},
    };
}

}  // namespace

ClientesScreen::ClientesScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Clientes"), tarjetas(app.router), QStringLiteral("/gestion"),
                 parent) {
    setObjectName(QStringLiteral("ClientesScreen"));
    AppRouter &router = app.router;
    setPuedeVolver([&router] { return router.canPop(); });
    connect(this, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx

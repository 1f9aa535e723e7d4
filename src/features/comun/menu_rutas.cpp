/*
 * Turns a table of destinations into menu cards and ties the menu's navigation to the router,
 * which must outlive the page.
 */
#include "features/comun/menu_rutas.h"

#include "sesion/router/rutas.h"

namespace qx {

namespace {

QList<MenuCard> tarjetasMenuRutas(const std::vector<DestinoMenu> &destinos, AppRouter &router,
                                  qreal grosor) {
    QList<MenuCard> lista;
    for (const DestinoMenu &d : destinos) {
        const QColor color = QColor::fromRgba(d.color);
        // Each callback owns a copy of its route, so it does not depend on the destination list
        // after construction.
        const QString ruta = d.ruta;
        lista << MenuCard{QString::fromUtf8(d.titulo), QString::fromUtf8(d.subtitulo),
                          icono(d.icono, color, 24, grosor), color,
                          [&router, ruta] { router.push(ruta); }};
    }
    return lista;
}

}  // namespace

MenuRutas::MenuRutas(QString titulo, const std::vector<DestinoMenu> &destinos, AppRouter &router,
                     QString rutaVolver, qreal grosor, QWidget *parent)
    : MenuScreen(std::move(titulo), tarjetasMenuRutas(destinos, router, grosor),
                 std::move(rutaVolver), QString(rutas::kInicio), parent) {
    // Back follows the page stack, while navegar goes directly to the route it is given.
    setVolver([this, &router] { router.volver(this->rutaVolver()); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx

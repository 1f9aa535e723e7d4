#include "features/gestion/gestion_screen.h"

#include "shared/widgets/iconos.h"

#include <QPainter>
#include <QPixmap>

#include <functional>

namespace qx {

namespace {

QIcon iconoDestino(int i, const QColor &color) {
    switch (i) {
    case 0:
        return icono(Icono::Personas, color);
    case 1:
        return icono(Icono::Caja, color);
    case 2:
        return icono(Icono::Categorias, color);
    case 3:
        return icono(Icono::Inventario, color);
    default:
        return icono(Icono::NotaLapiz, color);
    }
}

QList<MenuCard> tarjetas(AppRouter &router) {
    QList<MenuCard> lista;
    const auto &destinos = GestionScreen::destinos();
    for (size_t i = 0; i < destinos.size(); ++i) {
        const auto &d = destinos[i];
        const QColor color = QColor::fromRgba(d.color);
        const QString ruta = QString::fromLatin1(d.ruta);
        lista << MenuCard{QString::fromUtf8(d.titulo), QString::fromUtf8(d.subtitulo),
                          iconoDestino(int(i), color), color,
                          [&router, ruta] { router.push(ruta); }};
    }
    return lista;
}

}  // namespace

const std::vector<GestionScreen::Destino> &GestionScreen::destinos() {
    static const std::vector<Destino> lista{
        {"Clientes", "Fichas · historial · buscar", 0xFF1A916E, "/clientes/lista"},
        {"Productos", "Catálogo completo · buscar", 0xFFB07D04, "/productos/catalogo"},
        {"Familias", "Categorías · grupos", 0xFF7864C8, "/productos/familias"},
        {"Stock", "Inventario · alertas · reposición", 0xFF059669, "/productos/stock"},
        {"Editor de precios", "Actualización rápida · masiva", 0xFFD97706,
         "/productos/editor-rapido"},
    };
    return lista;
}

GestionScreen::GestionScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Productos/Clientes"), tarjetas(app.router), QStringLiteral("/"),
                 parent) {
    setObjectName(QStringLiteral("GestionScreen"));
    AppRouter &router = app.router;
    setPuedeVolver([&router] { return router.canPop(); });
    connect(this, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx

#include "features/opciones/opciones_screen.h"

#include "shared/widgets/iconos.h"

#include <QPainter>

namespace qx {

namespace {

// The cards' symbols, in the order of the cards, their lines a little finer.
QIcon iconoDestino(int i, const QColor &color) {
    static const Icono iconos[] = {
        Icono::Tienda,    Icono::Deslizadores,  Icono::PersonaEngranaje, Icono::ArchivoSubida,
        Icono::Impresora, Icono::ListaNumerada, Icono::Dispositivos,     Icono::Paleta};
    return icono(iconos[i], color, 24, 1.8);
}

QList<MenuCard> tarjetas(AppRouter &router) {
    QList<MenuCard> lista;
    const auto &destinos = OpcionesScreen::destinos();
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

const std::vector<OpcionesScreen::Destino> &OpcionesScreen::destinos() {
    static const std::vector<Destino> lista{
        {"Mi negocio", "Nombre · logo · datos fiscales", 0xFFE8533A, "/opciones/negocio"},
        {"Módulos", "Activar · desactivar funciones", 0xFF7864C8, "/opciones/modulos"},
        {"Usuarios", "Empleados · roles · accesos", 0xFF1A916E, "/opciones/usuarios"},
        {"Importador", "Excel · clientes · productos", 0xFFB07D04, "/opciones/importador"},
        {"Impresoras", "Local · Remota · Publicar · Probar", 0xFF1A916E, "/opciones/impresora"},
        {"Series y Cobros", "Numeración · formas de pago", 0xFF7864C8, "/opciones/series"},
        {"Dispositivos", "TPV · comanderos · equipos registrados", 0xFF1A916E,
         "/opciones/dispositivos"},
        {"Diseño", "Color de facturas y documentos", 0xFF7864C8, "/opciones/diseno"},
    };
    return lista;
}

OpcionesScreen::OpcionesScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Opciones"), tarjetas(app.router), QStringLiteral("/"), parent) {
    setObjectName(QStringLiteral("OpcionesScreen"));
    AppRouter &router = app.router;
    setPuedeVolver([&router] { return router.canPop(); });
    connect(this, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    connect(this, &MenuScreen::navegar, &router,
            [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace qx

#include "features/informes/informes_screen.h"

#include "shared/widgets/iconos.h"

namespace qx {

namespace {

QList<MenuCard> tarjetas(AppRouter &router, const std::vector<DestinoInforme> &destinos,
                         const std::vector<Icono> &iconos) {
    QList<MenuCard> lista;
    for (size_t i = 0; i < destinos.size(); ++i) {
        const auto &d = destinos[i];
        const QColor color = QColor::fromRgba(d.color);
        const QString ruta = QString::fromLatin1(d.ruta);
        lista << MenuCard{QString::fromUtf8(d.titulo), QString::fromUtf8(d.subtitulo),
                          icono(iconos.at(i), color), color,
                          [&router, ruta] { router.push(ruta); }};
    }
    return lista;
}

void conectar(MenuScreen *s, AppRouter &router) {
    s->setPuedeVolver([&router] { return router.canPop(); });
    QObject::connect(s, &MenuScreen::volverAtras, &router, [&router] { router.pop(); });
    QObject::connect(s, &MenuScreen::navegar, &router,
                     [&router](const QString &ruta) { router.go(ruta); });
}

}  // namespace

const std::vector<DestinoInforme> &InformesScreen::destinos() {
    static const std::vector<DestinoInforme> lista{
        {"Cierres", "Historial Z · turnos", 0xFF7864C8, "/informes/cierres"},
        {"Tickets TPV", "Historial · acciones · exportar", 0xFFE8533A, "/informes/tickets"},
        {"Facturas", "Por tiempo · base + IVA", 0xFF1A916E, "/informes/facturas"},
        {"Albaranes", "Listado · filtros · exportar", 0xFF0891B2, "/documentos/albaranes"},
        {"Presupuestos", "Listado · filtros · exportar", 0xFFF59E0B, "/documentos/presupuestos"},
        {"Proformas", "Listado · filtros · exportar", 0xFF64748B, "/documentos/proformas"},
        {"Presupuestos capitulados", "Presupuestos por capítulos", 0xFF0D9488,
         "/informes/presupuestos-capitulados"},
        {"Informes técnicos", "Diagnóstico · trabajo realizado", 0xFF0891B2,
         "/documentos/informes-tecnicos"},
    };
    return lista;
}

InformesScreen::InformesScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Informes"),
                 tarjetas(app.router, destinos(),
                          {Icono::Grafica, Icono::Documento, Icono::Documento, Icono::Camion,
                           Icono::Etiqueta, Icono::Documento, Icono::Documento, Icono::Lapiz}),
                 QStringLiteral("/"), parent) {
    setObjectName(QStringLiteral("InformesScreen"));
    conectar(this, app.router);
}

const std::vector<DestinoInforme> &VentasScreen::destinos() {
    static const std::vector<DestinoInforme> lista{
        {"TPV", "Caja · tickets · cobros", 0xFFE8533A, "/ventas/tpv"},
        {"Tickets", "Listado · rectificativos", 0xFF1A916E, "/ventas/tickets"},
        {"Cierre de caja", "Z diario · resumen", 0xFFB07D04, "/ventas/cierres"},
        {"Facturas", "Emitidas · pendientes", 0xFF7864C8, "/ventas/facturas"},
    };
    return lista;
}

VentasScreen::VentasScreen(ContextoApp &app, QWidget *parent)
    : MenuScreen(QStringLiteral("Ventas"),
                 tarjetas(app.router, destinos(),
                          {Icono::Caja, Icono::Documento, Icono::Grafica, Icono::Documento}),
                 QStringLiteral("/"), parent) {
    setObjectName(QStringLiteral("VentasScreen"));
    conectar(this, app.router);
}

}  // namespace qx

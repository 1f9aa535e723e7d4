#include "features/informes/informes_screen.h"

namespace qx {

const std::vector<DestinoMenu> &InformesScreen::destinos() {
    static const std::vector<DestinoMenu> lista{
        {"Cierres", "Historial Z · turnos", 0xFF7864C8, "/informes/cierres", Icono::Grafica},
        {"Tickets TPV", "Historial · acciones · exportar", 0xFFE8533A, "/informes/tickets",
         Icono::Documento},
        {"Facturas", "Por tiempo · base + IVA", 0xFF1A916E, "/informes/facturas", Icono::Documento},
        {"Albaranes", "Listado · filtros · exportar", 0xFF0891B2, "/documentos/albaranes",
         Icono::Camion},
        {"Presupuestos", "Listado · filtros · exportar", 0xFFF59E0B, "/documentos/presupuestos",
         Icono::Etiqueta},
        {"Proformas", "Listado · filtros · exportar", 0xFF64748B, "/documentos/proformas",
         Icono::Documento},
        {"Presupuestos capitulados", "Presupuestos por capítulos", 0xFF0D9488,
         "/informes/presupuestos-capitulados", Icono::Documento},
        {"Informes técnicos", "Diagnóstico · trabajo realizado", 0xFF0891B2,
         "/documentos/informes-tecnicos", Icono::Lapiz},
    };
    return lista;
}

InformesScreen::InformesScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Informes"), destinos(), app.router, QStringLiteral("/"), 0,
                parent) {
    setObjectName(QStringLiteral("InformesScreen"));
}

const std::vector<DestinoMenu> &VentasScreen::destinos() {
    static const std::vector<DestinoMenu> lista{
        {"TPV", "Caja · tickets · cobros", 0xFFE8533A, "/ventas/tpv", Icono::Caja},
        {"Tickets", "Listado · rectificativos", 0xFF1A916E, "/ventas/tickets", Icono::Documento},
        {"Cierre de caja", "Z diario · resumen", 0xFFB07D04, "/ventas/cierres", Icono::Grafica},
        {"Facturas", "Emitidas · pendientes", 0xFF7864C8, "/ventas/facturas", Icono::Documento},
    };
    return lista;
}

VentasScreen::VentasScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Ventas"), destinos(), app.router, QStringLiteral("/"), 0, parent) {
    setObjectName(QStringLiteral("VentasScreen"));
}

}  // namespace qx

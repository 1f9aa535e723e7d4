#include "features/informes/informes_screen.h"

#include "sesion/router/rutas.h"

#include <algorithm>
#include <utility>

namespace qx {

const std::vector<DestinoMenu> &InformesScreen::destinos() {
    static const std::vector<DestinoMenu> lista{
        {"Cierres", "Historial Z · turnos", 0xFF7864C8, rutas::kInformesCierres, Icono::Grafica},
        {"Tickets TPV", "Historial · acciones · exportar", 0xFFE8533A, rutas::kInformesTickets,
         Icono::Documento},
        {"Facturas", "Por tiempo · base + IVA", 0xFF1A916E, rutas::kInformesFacturas,
         Icono::Documento},
        {"Albaranes", "Listado · filtros · exportar", 0xFF0891B2, rutas::kAlbaranes, Icono::Camion},
        {"Presupuestos", "Listado · filtros · exportar", 0xFFF59E0B, rutas::kPresupuestos,
         Icono::Etiqueta},
        {"Proformas", "Listado · filtros · exportar", 0xFF64748B, rutas::kProformas,
         Icono::Documento},
        {"Presupuestos capitulados", "Presupuestos por capítulos", 0xFF0D9488,
         rutas::kInformesPresupuestosCapitulados, Icono::Documento},
        {"Informes técnicos", "Diagnóstico · trabajo realizado", 0xFF0891B2,
         rutas::kInformesTecnicos, Icono::Lapiz},
    };
    return lista;
}

std::vector<DestinoMenu> InformesScreen::destinos(const TenantConfig &config) {
    // The cards that only some businesses are offered, by their route.
    static const std::vector<std::pair<QLatin1StringView, Apartado>> segun{
        {rutas::kInformesCierres, Apartado::cierresCaja},
        {rutas::kInformesTickets, Apartado::ticketsTpv},
        {rutas::kAlbaranes, Apartado::albaranes},
        {rutas::kProformas, Apartado::proformas},
        {rutas::kInformesPresupuestosCapitulados, Apartado::presupuestosCapitulados},
        {rutas::kInformesTecnicos, Apartado::informesTecnicos},
    };
    std::vector<DestinoMenu> r;
    for (const DestinoMenu &d : destinos()) {
        const auto it = std::find_if(segun.begin(), segun.end(),
                                     [&d](const auto &p) { return p.first == d.ruta; });
        if (it == segun.end() || ofrece(config, it->second)) r.push_back(d);
    }
    return r;
}

InformesScreen::InformesScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Informes"), destinos(app.sesion.tenantConfig.value()), app.router,
                QString(rutas::kInicio), 0, parent) {
    setObjectName(QStringLiteral("InformesScreen"));
}

}  // namespace qx

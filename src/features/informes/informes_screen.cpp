/*
 * Offers the report cards as a menu: one fixed table holds them all, and a filtered copy, in the
 * same order, goes to the base class. The filter runs while the screen is being built, on the
 * configuration the session holds then.
 */
#include "features/informes/informes_screen.h"

#include "sesion/router/apartado_de_ruta.h"
#include "sesion/router/rutas.h"

namespace qx {

const std::vector<DestinoMenu> &InformesScreen::destinos() {
    // Built on the first call and kept for the program's life, so the reference handed out stays
    // valid.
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
    std::vector<DestinoMenu> r;
    // A route that is not offered drops its card alone; with none offered the result is an empty
    // list.
    for (const DestinoMenu &d : destinos())
        if (rutaOfrecida(config, QString(d.ruta))) r.push_back(d);
    return r;
}

InformesScreen::InformesScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Informes"), destinos(app.sesion.tenantConfig.value()), app.router,
                QString(rutas::kInicio), 0, parent) {
    setObjectName(QStringLiteral("InformesScreen"));
}

}  // namespace qx

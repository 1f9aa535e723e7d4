/*
 * Supplies the settings menu's fixed entries and hands them to `MenuRutas`, together with the
 * router and the home route; the class adds no behaviour of its own beyond its object name.
 */
#include "features/opciones/opciones_screen.h"

#include "sesion/router/rutas.h"
#include "shared/widgets/iconos.h"

namespace qx {

// The list is a function-local static, built on the first call and kept until the program ends.
// That lets the constructor pass it to the base class before this object exists, and lets callers
// hold the reference. The order written here is the order of the returned list.
const std::vector<DestinoMenu> &OpcionesScreen::destinos() {
    static const std::vector<DestinoMenu> lista{
        {"Mi negocio", "Nombre · logo · datos fiscales", 0xFFE8533A, rutas::kOpcionesNegocio,
         Icono::Tienda},
        {"Módulos", "Activar · desactivar funciones", 0xFF7864C8, rutas::kOpcionesModulos,
         Icono::Deslizadores},
        {"Usuarios", "Empleados · roles · accesos", 0xFF1A916E, rutas::kOpcionesUsuarios,
         Icono::PersonaEngranaje},
        {"Importador", "Excel · clientes · productos", 0xFFB07D04, rutas::kOpcionesImportador,
         Icono::ArchivoSubida},
        {"Impresoras", "Local · Remota · Publicar · Probar", 0xFF1A916E, rutas::kOpcionesImpresora,
         Icono::Impresora},
        {"Series y Cobros", "Numeración · formas de pago", 0xFF7864C8, rutas::kOpcionesSeries,
         Icono::ListaNumerada},
        {"Dispositivos", "TPV · comanderos · equipos registrados", 0xFF1A916E,
         rutas::kOpcionesDispositivos, Icono::Dispositivos},
        {"Diseño", "Color de facturas y documentos", 0xFF7864C8, rutas::kOpcionesDiseno,
         Icono::Paleta},
    };
    return lista;
}

// The cards' symbols a little finer than the glyphs' own lines.
OpcionesScreen::OpcionesScreen(ContextoApp &app, QWidget *parent)
    : MenuRutas(QStringLiteral("Opciones"), destinos(), app.router, QString(rutas::kInicio), 1.8,
                parent) {
    setObjectName(QStringLiteral("OpcionesScreen"));
}

}  // namespace qx

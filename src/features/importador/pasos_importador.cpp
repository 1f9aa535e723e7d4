/*
 * Builds the ordered table of import steps and hands out one shared, read-only copy of it. The
 * texts, icon, colour and result key of each step are written out here, while its columns are
 * copied from the import templates, so a change to a template's headers reaches the step without
 * an edit here. Position matters: callers index the list by step number minus one.
 */
#include "features/importador/pasos_importador.h"

#include "shared/importacion/plantillas_importacion.h"

namespace qx {

namespace {

// The templates are looked up by the numeric value of the step's kind, not by its place in the
// list, so reordering the steps keeps each one's columns right.
std::vector<InfoPaso> construirPasos() {
    // Values follow the field order of InfoPaso; columnas is left out and starts empty. The number
    // of entries must match kPasosImportacion, which the progress bar uses as its bound when
    // indexing this list.
    std::vector<InfoPaso> pasos{
        {TipoImportacion::clientes, "Clientes y Proveedores",
         "Se importan primero para poder vincularlos con facturas. Necesitas el NIF/CIF para el "
         "cruce automático.",
         Icono::Personas, QColor(0x2563EB), "clientes", "Clientes",
         "Se importan primero para vincularlos con facturas vía NIF/CIF"},
        {TipoImportacion::articulos, "Artículos",
         "Importa tu catálogo de productos y servicios. Las familias se crean automáticamente si "
         "no existen.",
         Icono::Inventario, QColor(0x0891B2), "articulos", "Artículos",
         "Tu catálogo de productos y servicios"},
        {TipoImportacion::albaranes, "Albaranes",
         "Importa tus albaranes / tickets de entrega. El contador de numeración se actualizará "
         "automáticamente.",
         Icono::Recibo, QColor(0x059669), "albaranes", "Albaranes",
         "Tickets y albaranes de entrega"},
        {TipoImportacion::presupuestos, "Presupuestos",
         "Importa tus presupuestos. Si fueron convertidos a albarán, proforma o factura, márcalo "
         "en las columnas correspondientes.",
         Icono::Documento, QColor(0x7C3AED), "presupuestos", "Presupuestos",
         "Presupuestos con su estado de conversión"},
        {TipoImportacion::facturas, "Facturas",
         "Se importan al final para poder vincularlas con los clientes ya importados usando el "
         "CIF. El contador de serie se actualizará.",
         Icono::DocumentoRedondeado, QColor(0xD97706), "facturas", "Facturas",
         "Se importan al final para el cruce automático con clientes"},
        {TipoImportacion::ticketsTpv, "Tickets de caja (TPV)",
         "Importa los tickets cobrados en el TPV. Cada fila es un ticket con una línea de venta. "
         "El contador de serie se actualizará automáticamente.",
         Icono::Terminal, QColor(0x0F766E), "tickets_tpv", "Tickets",
         "Tickets cobrados en el TPV, con serie y fecha/hora"},
        {TipoImportacion::cierres, "Cierres de caja",
         "Importa los cierres de turno/día. Incluye totales por método de pago y número de "
         "tickets.",
         Icono::RelojCandado, QColor(0x7C3AED), "cierres", "Cierres",
         "Cierres de turno con totales por método de pago"},
    };
    // The columns each step expects: its template's, as their headers read.
    for (InfoPaso &p : pasos)
        for (const ColumnaPlantilla &c : definicionesPlantillas()[size_t(p.tipo)].columnas)
            p.columnas.push_back({c.cabecera, c.req, c.nota});
    return pasos;
}

}  // namespace

// Built on the first call and kept until the program ends, so a reference to one of its entries
// can be held safely by a widget.
const std::vector<InfoPaso> &pasosImportacion() {
    static const std::vector<InfoPaso> pasos = construirPasos();
    return pasos;
}

}  // namespace qx

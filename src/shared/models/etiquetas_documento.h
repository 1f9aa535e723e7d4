#pragma once
// The label of a document type, as screens and printouts show it.

#include "shared/models/documento.h"

#include <QString>

namespace qx::TipoDocumentoExt {

// "Factura", "Presupuesto", "Albarán", "Factura proforma", "Informe técnico".
QString etiqueta(TipoDocumento tipo);

// The title of a new document of the type: "Nueva factura", "Nuevo presupuesto"…
QString tituloNuevo(TipoDocumento tipo);

}  // namespace qx::TipoDocumentoExt

/*
 * Gives each document type its Spanish label and builds the title of a new document from that same
 * label.
 */
#include "shared/models/etiquetas_documento.h"

namespace qx::TipoDocumentoExt {

QString etiqueta(TipoDocumento tipo) {
    switch (tipo) {
    case TipoDocumento::factura:
        return QStringLiteral("Factura");
    case TipoDocumento::presupuesto:
        return QStringLiteral("Presupuesto");
    case TipoDocumento::albaran:
        return QStringLiteral("Albarán");
    case TipoDocumento::proforma:
        return QStringLiteral("Factura proforma");
    case TipoDocumento::informeTecnico:
        return QStringLiteral("Informe técnico");
    }
    return {};
}

QString tituloNuevo(TipoDocumento tipo) {
    // The adjective follows the gender of the label's noun: proforma gives "Nueva factura
    // proforma", informeTecnico "Nuevo informe técnico".
    const bool femenino = tipo == TipoDocumento::factura || tipo == TipoDocumento::proforma;
    return (femenino ? QStringLiteral("Nueva ") : QStringLiteral("Nuevo ")) +
           etiqueta(tipo).toLower();
}

}  // namespace qx::TipoDocumentoExt

#pragma once
// Printing a document from a screen: the document is read again by id, so what goes to
// paper is what is stored, then laid out and handed to the share facility or the print
// dialog as the document printer's type says.

#include "shared/models/documento.h"
#include "shared/models/tenant_config.h"
#include "shared/printing/documento_pdf.h"

#include <QCoro/QCoroTask>

namespace qx {

class DocumentoRepository;

class ProcesoImpresionDocumento {
public:
    // Reloads the document by id first (the one given when none comes back). Returns the
    // file written when the PDF was saved instead of printed. Failures reach the caller.
    static QCoro::Task<QString> imprimir(DocumentoRepository &repositorio, Documento documento,
                                         TenantConfig config, DocumentoPdf::Destinos destinos,
                                         DocumentoPdf::Ajustes ajustes = DocumentoPdf::Ajustes());
};

}  // namespace qx

/*
 * Fetches a document anew and hands it to the PDF printer, whose result goes straight back to the
 * caller.
 */
#include "shared/procesos/proceso_impresion_documento.h"

#include "shared/repositories/documento_repository.h"

namespace qx {

QCoro::Task<QString> ProcesoImpresionDocumento::imprimir(DocumentoRepository &repositorio,
                                                         Documento documento, TenantConfig config,
                                                         DocumentoPdf::Destinos destinos,
                                                         DocumentoPdf::Ajustes ajustes) {
    std::optional<Documento> recargado = co_await repositorio.buscarPorId(documento.id);
    // The caller's copy serves only when the lookup finds nothing; a lookup that throws ends the
    // print.
    Documento elegido = recargado ? std::move(*recargado) : std::move(documento);
    co_return co_await DocumentoPdf::imprimir(std::move(elegido), std::move(config), destinos,
                                              std::move(ajustes));
}

}  // namespace qx

#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/documentos/editor_documento_screen.h"
#include "features/documentos/reglas_documento.h"
#include "shared/printing/documento_pdf.h"
#include "shared/procesos/proceso_impresion_documento.h"

namespace qx {

// The document's PDF, reloaded first, with the company's logo: shared or through the
// print dialog as the document printer's type says; the file written when saved.
// Failures reach the caller.
QCoro::Task<QString> imprimirDocumento(ContextoApp *app, Documento documento) {
    // Held for the whole print: a test may put other stand-ins in meanwhile.
    const std::shared_ptr<FuenteLogos> logos = app->impresion.logos;
    const std::shared_ptr<Compartir> compartir = app->impresion.compartir;
    const std::shared_ptr<DialogImpresion> dialogo = app->impresion.dialogo;
    DocumentoRepository repositorio = app->repositorios.documentos(app->sesion.empresaId.value());
    AjustesDocumentoPdf ajustes;
    const DestinosDocumentoPdf destinos{logos.get(), compartir.get(), dialogo.get()};
    co_return co_await ProcesoImpresionDocumento::imprimir(
        repositorio, std::move(documento), app->sesion.tenantConfig.value(), destinos, ajustes);
}

void registrarPantallasDocumentos(AppRouter &router, ContextoApp &app) {
    ContextoApp *a = &app;
    EditorDocumentoScreen::Imprimir imprimir = [a](QWidget *, Documento d) {
        return imprimirDocumento(a, std::move(d));
    };
    router.registrar(
        pantallas::kEditorDocumento, [&app, imprimir](const PaginaRuta &p) -> QWidget * {
            const QString id = p.params.value(QStringLiteral("id"));
            if (p.params.contains(QStringLiteral("tipo")) || id.isEmpty())
                return new EditorDocumentoScreen(
                    app, documentos::tipoDeRuta(p.params.value(QStringLiteral("tipo"))),
                    std::nullopt, imprimir);
            return new EditorDocumentoScreen(app, std::nullopt, id.toStdString(), imprimir);
        });
    router.registrar(pantallas::kNuevoDocumento, [&app](const PaginaRuta &) -> QWidget * {
        return crearNuevoDocumentoScreen(app);
    });
}

}  // namespace qx

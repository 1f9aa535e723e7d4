#include "app/pantallas.h"

#include "features/documentos/editor_documento_screen.h"
#include "features/documentos/reglas_documento.h"

namespace qx {

void registrarPantallasDocumentos(AppRouter &router, ContextoApp &app) {
    // Printing and sharing the document PDF is wired here once the PDF exists; until
    // then the editor reports that printing is not available.
    router.registrar(
        QStringLiteral("EditorDocumentoScreen"), [&app](const PaginaRuta &p) -> QWidget * {
            const QString id = p.params.value(QStringLiteral("id"));
            if (p.params.contains(QStringLiteral("tipo")) || id.isEmpty())
                return new EditorDocumentoScreen(
                    app, documentos::tipoDeRuta(p.params.value(QStringLiteral("tipo"))),
                    std::nullopt);
            return new EditorDocumentoScreen(app, std::nullopt, id.toStdString());
        });
    router.registrar(
        QStringLiteral("NuevoDocumentoScreen"),
        [&app](const PaginaRuta &) -> QWidget * { return crearNuevoDocumentoScreen(app); });
}

}  // namespace qx

#include "app/pantallas.h"

#include "features/listados/informe_facturas_screen.h"
#include "features/listados/lista_documentos_screen.h"
#include "shared/printing/documento_pdf.h"
#include "shared/widgets/dialogo_impresion_qt.h"

#include <memory>

namespace qx {

namespace {

// Prints a stored document as the company's document printer is set up: shared as a
// file when its type is "pdf", else through the print dialog. The company logo is not
// fetched here (no logo store reaches the screens yet).
AccionesListado accionesListado(ContextoApp &app) {
    AccionesListado a;
    a.elegirRuta = elegirRutaPdf;
    a.imprimir = [&app](QWidget *padre, Documento d) -> QCoro::Task<void> {
        DocumentoRepository repo = app.repositorios.documentos(app.sesion.empresaId.value());
        CompartirEnCarpeta compartir(CompartirEnCarpeta::carpetaPorDefecto());
        DialogoImpresionQt dialogo(padre ? padre->window() : nullptr);
        DocumentoPdf::Destinos destinos;
        destinos.compartir = &compartir;
        destinos.dialogo = &dialogo;
        TenantConfig config = app.sesion.tenantConfig.value();
        co_await DocumentoPdf::imprimirDesdeUI(repo, std::move(d), std::move(config), destinos);
    };
    return a;
}

}  // namespace

void registrarPantallasListados(AppRouter &router, ContextoApp &app) {
    router.registrar(
        QStringLiteral("ListaDocumentosScreen"), [&app](const PaginaRuta &p) -> QWidget * {
            const std::optional<TipoDocumento> tipo =
                TipoDocumentoExt::porNombre(p.args.value(QStringLiteral("tipo")).toStdString());
            return new ListaDocumentosScreen(app, tipo.value_or(TipoDocumento::factura),
                                             accionesListado(app));
        });
    router.registrar(QStringLiteral("InformesFacturasScreen"),
                     [&app](const PaginaRuta &) -> QWidget * {
                         return new InformesFacturasScreen(app, accionesListado(app));
                     });
}

}  // namespace qx

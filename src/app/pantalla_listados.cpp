/*
 * Registers the document list and the invoice reports, both supplied with the same export and
 * print actions. The actions hold a pointer to the context and read its printing facilities when
 * used, so the context must outlive them.
 */
#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/listados/informes_facturas_screen.h"
#include "features/listados/lista_documentos_screen.h"

#include <memory>

namespace qx {

namespace {

// Exports through the program's save dialog and prints through its printing
// environment, as the document editor does.
AccionesListado accionesListado(ContextoApp &app) {
    AccionesListado a;
    ContextoApp *ap = &app;
    a.elegirRuta = [ap](QWidget *padre, QString titulo, QString propuesto) -> QCoro::Task<QString> {
        // An empty path is the answer both when there is no save dialog and when the dialog
        // returns no path.
        if (!ap->impresion.guardarComo) co_return QString();
        // A copy held by the coroutine, so replacing the environment's dialog during the wait does
        // not destroy the one running.
        const auto guardar = ap->impresion.guardarComo;
        const std::optional<QString> ruta =
            co_await guardar(padre, std::move(titulo), std::move(propuesto));
        co_return ruta.value_or(QString());
    };
    a.imprimir = [ap](QWidget *, Documento d) { return imprimirDocumento(ap, std::move(d)); };
    return a;
}

}  // namespace

void registrarPantallasListados(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kListaDocumentos, [&app](const PaginaRuta &p) -> QWidget * {
        // A missing or unknown type falls back to invoices.
        const std::optional<TipoDocumento> tipo =
            TipoDocumentoExt::porNombre(p.args.value(QStringLiteral("tipo")).toStdString());
        return new ListaDocumentosScreen(app, tipo.value_or(TipoDocumento::factura),
                                         accionesListado(app));
    });
    router.registrar(pantallas::kInformesFacturas, [&app](const PaginaRuta &) -> QWidget * {
        return new InformesFacturasScreen(app, accionesListado(app));
    });
}

}  // namespace qx

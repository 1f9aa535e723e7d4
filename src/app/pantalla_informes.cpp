#include "app/pantallas.h"

#include "features/informes/cierres_screen.h"
#include "features/informes/entorno_informes.h"
#include "features/informes/informes_screen.h"
#include "features/informes/tickets_screen.h"
#include "shared/widgets/dialogo_impresion_qt.h"

#include <QFileDialog>
#include <QPointer>

namespace qx {

namespace {

// The program's printers, print dialog, sharing folder and save dialog, unless a test
// installed its own.
void instalarEntorno(ContextoApp &app) {
    if (EntornoInformes::actual()) return;
    auto e = std::make_shared<EntornoInformes>();
    e->impresoras = std::make_shared<ImpresorasSistema>();
    e->dialogo = std::make_shared<DialogoImpresionQt>();
    e->compartir = std::make_shared<CompartirEnCarpeta>(CompartirEnCarpeta::carpetaPorDefecto());
    e->webPie = app.ajustes.webPie;
    e->direccionQr = app.ajustes.verifactuQr;
    e->guardarComo = [](QWidget *padre, QString titulo,
                        QString nombre) -> QCoro::Task<std::optional<QString>> {
        const QString ruta = QFileDialog::getSaveFileName(
            padre, titulo, CompartirEnCarpeta::carpetaPorDefecto().filePath(nombre),
            QStringLiteral("PDF (*.pdf)"));
        if (ruta.isEmpty()) co_return std::nullopt;
        co_return ruta;
    };
    EntornoInformes::establecer(std::move(e));
}

QString volver(const PaginaRuta &p, const char *porDefecto) {
    return p.args.value(QStringLiteral("volver"), QString::fromLatin1(porDefecto));
}

}  // namespace

void registrarPantallasInformes(AppRouter &router, ContextoApp &app) {
    instalarEntorno(app);
    router.registrar(QStringLiteral("InformesScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new InformesScreen(app); });
    router.registrar(QStringLiteral("VentasScreen"),
                     [&app](const PaginaRuta &) -> QWidget * { return new VentasScreen(app); });
    router.registrar(QStringLiteral("TicketsScreen"), [&app](const PaginaRuta &p) -> QWidget * {
        return new TicketsScreen(app, volver(p, "/informes"));
    });
    router.registrar(QStringLiteral("CierresScreen"), [&app](const PaginaRuta &p) -> QWidget * {
        return new CierresScreen(app, volver(p, "/informes"));
    });
}

}  // namespace qx

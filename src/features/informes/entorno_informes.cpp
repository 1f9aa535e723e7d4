#include "features/informes/entorno_informes.h"

#include "core/util/hilo_de_trabajo.h"
#include "sesion/contexto_app.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/qx_snack.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>

#include <exception>
#include <stdexcept>

namespace qx {

std::shared_ptr<TicketPrinter> EntornoInformes::impresoraTickets() const {
    return std::make_shared<TicketPrinter>(recibo);
}

DocumentoPdf::Ajustes EntornoInformes::ajustesDocumento() const {
    // The QR link's host follows the environment kept on the record.
    return DocumentoPdf::Ajustes();
}

std::shared_ptr<EntornoInformes> EntornoInformes::de(ContextoApp &app) {
    auto e = std::make_shared<EntornoInformes>();
    e->impresoras = app.impresion.impresoras;
    e->dialogo = app.impresion.dialogo;
    e->compartir = app.impresion.compartir;
    e->logos = app.impresion.logos;
    e->guardarComo = app.impresion.guardarComo;
    e->recibo = app.impresion.entornoRecibo(app.ajustes);
    return e;
}

QCoro::Task<void> exportarInforme(QWidget *pantalla, ContextoApp &app, QString tituloDialogo,
                                  QString nombre,
                                  std::function<QByteArray(const QString &empresa)> generar) {
    QPointer<QWidget> yo(pantalla);
    try {
        const TenantConfig c = app.sesion.tenantConfig.value();
        const QString empresa = c.nombreEmpresa.empty() ? QStringLiteral("Mi empresa")
                                                        : QString::fromStdString(c.nombreEmpresa);
        // Laid out and painted on a thread of its own: a long period's report does not
        // hold the window while it is made. Made in memory, not written straight into a
        // temporary file: that way the PDF writer's compression buffers, taken and freed
        // page by page, were handed back to the system and faulted in again on every page
        // (for a year of tickets about four times the page faults and twice the time).
        QByteArray pdf;
        std::exception_ptr fallo;
        const auto hilo =
            arrancarHilo([&pdf, &generar, &empresa] { pdf = generar(empresa); }, fallo);
        co_await hilo.fin;
        if (fallo) std::rethrow_exception(fallo);
        if (pdf.isEmpty() || !yo) co_return;  // cancelled, or the screen has gone
        const auto guardar = app.impresion.guardarComo;
        if (!guardar) throw std::runtime_error("No hay dónde guardar el PDF.");
        const std::optional<QString> ruta = co_await guardar(pantalla, tituloDialogo, nombre);
        if (!ruta || !yo) co_return;
        // A year's report runs to tens of megabytes: written off the window's thread too.
        bool escrito = false;
        const auto escritor =
            arrancarHilo([&] { escrito = escribirExportacion(*ruta, pdf); }, fallo);
        co_await escritor.fin;
        if (fallo) std::rethrow_exception(fallo);
        if (escrito) avisarExportacionGuardada(yo);
    } catch (const std::exception &ex) {
        if (yo)
            mostrarAviso(
                yo, QStringLiteral("Error al generar PDF: ") + QString::fromUtf8(ex.what()), 4000);
    }
}

}  // namespace qx

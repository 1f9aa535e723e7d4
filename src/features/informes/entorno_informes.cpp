#include "features/informes/entorno_informes.h"

#include "core/util/hilo_de_trabajo.h"
#include "sesion/contexto_app.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/qx_snack.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QTemporaryFile>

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

namespace {

// The report made into `informe`, asked where to save and copied there; failures told on
// `pantalla`.
QCoro::Task<void> hacerInforme(QWidget *pantalla, ContextoApp &app, QString tituloDialogo,
                               QString nombre, GeneradorInforme generar, QTemporaryFile &informe) {
    QPointer<QWidget> yo(pantalla);
    try {
        const TenantConfig c = app.sesion.tenantConfig.value();
        const QString empresa = c.nombreEmpresa.empty() ? QStringLiteral("Mi empresa")
                                                        : QString::fromStdString(c.nombreEmpresa);
        if (!informe.open())
            throw std::runtime_error("No se pudo crear el archivo temporal del informe.");
        bool hecho = false;
        std::exception_ptr fallo;
        const auto hilo = arrancarHilo(
            [&] {
                hecho = generar(informe, empresa);
                if (hecho && !informe.flush())
                    throw std::runtime_error("No se pudo escribir el informe.");
            },
            fallo);
        co_await hilo.fin;
        if (fallo) std::rethrow_exception(fallo);
        if (!hecho || !yo) co_return;  // cancelled, or the screen has gone
        const auto guardar = app.impresion.guardarComo;
        if (!guardar) throw std::runtime_error("No hay dónde guardar el PDF.");
        const std::optional<QString> ruta = co_await guardar(pantalla, tituloDialogo, nombre);
        if (!ruta || !yo) co_return;
        // Copied into the chosen file off the window's thread too.
        QString escrito;
        const auto escritor =
            arrancarHilo([&] { escrito = escribirExportacion(*ruta, informe); }, fallo);
        co_await escritor.fin;
        if (fallo) std::rethrow_exception(fallo);
        if (yo && !escrito.isEmpty()) avisarPdfGuardado(yo, escrito);
    } catch (const std::exception &ex) {
        if (yo)
            mostrarAviso(
                yo, QStringLiteral("Error al generar PDF: ") + QString::fromUtf8(ex.what()), 4000);
    }
}

}  // namespace

QCoro::Task<void> exportarInforme(QWidget *pantalla, ContextoApp &app, QString tituloDialogo,
                                  QString nombre, GeneradorInforme generar) {
    // Laid out, painted and written page by page into a file on a thread of its own: a
    // long period's report neither holds the window while it is made nor sits whole in
    // memory (a year of a busy bar runs to hundreds of megabytes).
    QTemporaryFile informe(QDir::temp().filePath(QStringLiteral("quexal_informe_XXXXXX.pdf")));
    co_await hacerInforme(pantalla, app, std::move(tituloDialogo), std::move(nombre),
                          std::move(generar), informe);
    // Deleting a file that size takes the system a good part of a second: done off the
    // window's thread as well, whether the report was saved, cancelled or failed.
    if (!informe.fileName().isEmpty()) {
        std::exception_ptr sinImportancia;
        const auto borrado = arrancarHilo([&informe] { informe.remove(); }, sinImportancia);
        co_await borrado.fin;
    }
}

}  // namespace qx

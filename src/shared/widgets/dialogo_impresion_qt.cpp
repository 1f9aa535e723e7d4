/*
 * Asks for a printer without a nested event loop, then paints the document on it; false when there
 * is no page, on cancel, or if pintarEn gives it.
 */
#include "shared/widgets/dialogo_impresion_qt.h"

#include <QCoro/QCoroSignal>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace qx {

QCoro::Task<bool> DialogoImpresionQt::mostrar(QString trabajo, DocumentoImpresion documento) {
    if (!documento.modelo || documento.modelo->paginas() < 1) co_return false;
    // Held by the coroutine across the wait, since the dialog has only a raw pointer to it.
    auto impresora = std::make_shared<QPrinter>(QPrinter::HighResolution);
    impresora->setDocName(nombreTrabajoSeguro(trabajo));
    // The paper comes from page 0, hence the check above; ExactMatch keeps Qt from taking a merely
    // similar standard size.
    impresora->setPageSize(QPageSize(documento.modelo->tamanoPagina(0), QPageSize::Point, QString(),
                                     QPageSize::ExactMatch));
    QPointer<QPrintDialog> dialogo = new QPrintDialog(impresora.get(), padre_.data());
    dialogo->setObjectName(QStringLiteral("dialogoImpresion"));
    dialogo->setWindowTitle(QStringLiteral("Imprimir"));
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    dialogo->open();
    const int resultado = co_await qCoro(dialogo.data(), &QDialog::finished);
    if (resultado != QDialog::Accepted) co_return false;
    co_return pintarEn(*impresora, *documento.modelo);
}

}  // namespace qx

#pragma once
// What the sales-history screens print and save through: the receipt printer, the
// document PDF's destinations, and the save-file dialog of the exports, taken from the
// program's printing environment (ContextoApp::impresion) when a screen prints.

#include "shared/printing/documento_pdf.h"
#include "shared/printing/ticket_printer.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QWidget;

namespace qx {

struct ContextoApp;

struct EntornoInformes {
    std::shared_ptr<Impresoras> impresoras;
    std::shared_ptr<DialogImpresion> dialogo;
    std::shared_ptr<Compartir> compartir;
    std::shared_ptr<FuenteLogos> logos;  // the company's logo for documents
    // The receipt printer's environment.
    TicketPrinter::Entorno recibo;
    // The save-file dialog: a path, or none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *padre, QString titulo,
                                                      QString nombre)>
        guardarComo;

    std::shared_ptr<TicketPrinter> impresoraTickets() const;
    // The start-up settings a document prints with (the QR address), as the documents
    // screens print them.
    DocumentoPdf::Ajustes ajustesDocumento() const;

    // The program's printing environment and start-up settings as they are now.
    static std::shared_ptr<EntornoInformes> de(ContextoApp &app);
};

// Writes a report's PDF onto `destino` for the company's name `empresa`; false when it
// was cancelled on the way (what it wrote is then thrown away).
using GeneradorInforme = std::function<bool(QIODevice &destino, const QString &empresa)>;

// Exports an A4 report of the history screens: `generar` writes it for the company's name
// ("Mi empresa" when it has none) into a temporary file, page by page, on a thread of its
// own (it must touch no widget and hold copies of what it reads), the program's save dialog
// asks where (title `tituloDialogo`, proposed `nombre`) and the file is copied into the
// chosen folder, saved whole or not at all. A cancelled `generar` saves nothing. Failures
// are told on `pantalla` as «Error al generar PDF: …».
QCoro::Task<void> exportarInforme(QWidget *pantalla, ContextoApp &app, QString tituloDialogo,
                                  QString nombre, GeneradorInforme generar);

}  // namespace qx

#pragma once
// What the sales-history screens print and save through: the receipt printer, the
// document PDF's destinations, and the save-file dialog of the exports, taken from the
// program's printing environment (ContextoApp::impresion) when a screen prints.

#include "shared/printing/ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qx {

struct ContextoApp;

struct EntornoInformes {
    std::shared_ptr<Impresoras> impresoras;
    std::shared_ptr<DialogoImpresion> dialogo;
    std::shared_ptr<Compartir> compartir;
    QString webPie;
    QString direccionQr;
    // The save-file dialog: a path, or none when cancelled.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *padre, QString titulo,
                                                      QString nombre)>
        guardarComo;

    std::shared_ptr<TicketPrinter> impresoraTickets() const;

    // The program's printing environment and start-up settings as they are now.
    static std::shared_ptr<EntornoInformes> de(ContextoApp &app);
};

}  // namespace qx

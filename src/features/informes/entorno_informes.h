#pragma once
// What the sales-history screens print and save through: the receipt printer, the
// document PDF's destinations, and the save-file dialog of the exports. The program
// builds the real ones; tests install recording ones with establecer() and put the
// previous back.

#include "shared/printing/ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qx {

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

    // The installed one; none until the program or a test installs one.
    static std::shared_ptr<EntornoInformes> actual();
    static std::shared_ptr<EntornoInformes> establecer(std::shared_ptr<EntornoInformes> e);
};

}  // namespace qx

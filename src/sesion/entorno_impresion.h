#pragma once
// Where the screens print: the system's printers, the print dialog, the share facility
// and the source of the company logos. One object, built once by the composition and
// reached from ContextoApp (the composition fills it with the system's own:
// completarConSistema in app); a screen reads its members when it prints, so tests put
// recording stand-ins in their place before they open one.

#include "core/platform/ajustes_arranque.h"
#include "core/platform/impresoras.h"
#include "shared/printing/fuente_logos.h"
#include "shared/printing/ticket_printer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace qx {

struct EntornoImpresion {
    std::shared_ptr<Impresoras> impresoras;
    std::shared_ptr<DialogImpresion> dialogo;  // null where nobody can answer one
    std::shared_ptr<Compartir> compartir;
    std::shared_ptr<FuenteLogos> logos;  // null: no logos
    // The photos of the backend's storage that screens show (products, workshop
    // records): the storage's own addresses only, up to the photos' upload cap. Null:
    // no photo loads (each shows as broken).
    std::shared_ptr<FuenteLogos> fotos;
    // The save-file dialog of the exports: the path chosen for `nombre`, none when
    // cancelled. Empty where nobody can answer one.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *padre, QString titulo,
                                                      QString nombre)>
        guardarComo;

    // A receipt printer's environment: these facilities with the logos, and the
    // footer's web address of the start-up settings (the QR link follows each record).
    TicketPrinter::Entorno entornoRecibo(const AjustesArranque &ajustes) const;
};

}  // namespace qx

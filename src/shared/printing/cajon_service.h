#pragma once
// The cash drawer hangs on the tickets printer and opens when the printer receives the
// ESC/POS pulse ESC p 0 30 250 (bytes 1B 70 00 1E FA: pin 2, 60 ms on, 500 ms off).
// The pulse goes to the printer's queue as a raw job, only to a printer installed under
// exactly that name; no command interpreter is involved and no file is written.

#include "core/platform/impresoras.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace qx {

class CajonService {
public:
    explicit CajonService(std::shared_ptr<Impresoras> impresoras);

    static QByteArray pulso();

    // True when the spooler took the pulse. False, with nothing sent, for an absent or
    // blank name and for a name no installed printer has; false when sending fails.
    // Never throws.
    QCoro::Task<bool> abrir(std::optional<QString> impresora);

private:
    std::shared_ptr<Impresoras> impresoras_;
};

}  // namespace qx

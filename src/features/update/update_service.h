#pragma once
// The update check: compares this program's version with the newest one published
// and offers to download and install it.

#include "core/providers/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace qx {

class UpdateService {
public:
    explicit UpdateService(ContextoApp &app) : app_(app) {}

    // Never raises. `forzar`: also report an up-to-date version and failures.
    QCoro::Task<void> comprobar(QWidget *contexto, bool forzar = false);

private:
    ContextoApp &app_;
};

}  // namespace qx

#pragma once
// The program as `main` builds it: the application's name and version, the backend the
// start-up settings choose (the embedded one in the data folder unless a hosted one is
// set), this device's preferences in the data folder, the default administrator PIN
// and the root app with the program's own background services and printers (the till's
// closing printout through the print dialog). Tests of whole flows
// build it the same way.

#include "app/quexal_app.h"
#include "core/backend/sqlite/apertura_anticipada.h"
#include "core/platform/ajustes_arranque.h"
#include "core/platform/preferencias.h"
#include "shared/printing/cierre_printer.h"
#include "shared/services/verifactu/envio_verifactu.h"

#include <QStringList>

#include <memory>

namespace qx {

class Programa {
public:
    // Throws when the backend cannot be opened. `apertura`: the database file's connection
    // opened ahead (abrirBaseAntes), taken when it is the backend's.
    explicit Programa(AjustesArranque ajustes,
                      std::shared_ptr<sqlite::AperturaAnticipada> apertura = {});
    ~Programa();

    QuexalApp &app() { return *app_; }
    Backend &backend() { return *backend_; }

private:
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<PreferenciasArchivo> preferencias_;
    std::unique_ptr<EnvioVerifactuInstalado> envio_;
    std::unique_ptr<QuexalApp> app_;
    std::shared_ptr<CierrePrinter> cierreAnterior_;  // given back at the end
};

// Sets the application's name (it names the data folder) and version, the Spanish locale
// and Qt's own translations into Spanish.
void prepararAplicacion();

// Runs one command-line order (`args` as the program got them, the order second) on
// the embedded backend; prints its outcome and returns the exit code. A Qt application
// object must exist.
int ejecutarOrden(const QStringList &args);

}  // namespace qx

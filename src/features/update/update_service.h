#pragma once
// The update check: compares this program's version with the newest one published in
// app_version and offers to download and install it.
//
// The installer is downloaded over https only, into a fresh folder that only this user
// can read, under the name "Quexal_Setup_<version>.exe" (the version must be digits and
// dots). It is started, with "/SILENT", only after its code signature has been verified
// as issued to the publisher the start-up settings expect; then the program ends.

#include "core/platform/instalador.h"
#include "sesion/contexto_app.h"
#include "shared/models/app_version.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qx {

// What the update flow needs from the system. The defaults are the real ones; tests
// replace them.
struct EntornoActualizacion {
    std::shared_ptr<VerificadorFirma> verificador = verificadorFirmaSistema();
    std::shared_ptr<LanzadorProcesos> lanzador = lanzadorProcesosSistema();
    // Ends the program with an exit code (QCoreApplication::exit by default).
    std::function<void(int)> salir;
    // The installed version (QCoreApplication::applicationVersion by default; an empty
    // one is a failure).
    std::function<QString()> versionInstalada;
    // Where the private download folder is made (the system's temporary folder by
    // default).
    QString carpetaBase;
    // Tests only: also accept http addresses whose host is the loopback interface.
    bool permitirHttpLocal = false;
};

class UpdateService {
public:
    static constexpr std::chrono::milliseconds kLimiteConsulta{6000};
    static constexpr std::chrono::milliseconds kPausaInstalador{600};
    static constexpr int kDuracionErrorMs = 8000;

    explicit UpdateService(ContextoApp &app);
    UpdateService(ContextoApp &app, EntornoActualizacion entorno);

    // Never raises. `forzar`: also report an up-to-date version and failures. Returns
    // once the dialog or notice is shown (it does not wait for the dialog).
    QCoro::Task<void> comprobar(QWidget *contexto, bool forzar = false);

    // True when `remota` is newer than `actual`: the first three dot-separated parts
    // compared as whole numbers (a part that is not a number, or is missing, is 0).
    static bool esNuevaVersion(const QString &actual, const QString &remota);
    // A version text that may become part of a file name: digits and dots only.
    static bool versionAdmisible(const QString &version);
    // Why a download address is refused (none when it is accepted): only https, or http
    // to the loopback interface when `permitirHttpLocal`.
    static std::optional<QString> problemaDireccion(const QString &direccion,
                                                    bool permitirHttpLocal);

    // Object names of the dialog and its parts (tests and the gallery find them).
    static inline const char *const kNombreDialogo = "dialogoActualizacion";

private:
    ContextoApp &app_;
    EntornoActualizacion entorno_;
};

}  // namespace qx

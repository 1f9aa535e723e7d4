#pragma once
// The root of the program: the window, the session holders, the router with its
// redirect, and the authentication listener that loads an account when it signs in
// and resets the session when it signs out.
//
// The listener runs once per authentication event. Runs may overlap (an account signs
// out, or another signs in, while a load is still running); the session always ends in
// the state of the last event: each event takes a new generation number, and a run
// whose generation is no longer the latest writes nothing more. An event for the
// account already loaded (a token refresh) starts nothing and keeps the running load.

#include "app/main_window.h"
#include "core/platform/ajustes_arranque.h"
#include "sesion/config_en_vivo.h"
#include "sesion/contexto_app.h"
#include "sesion/flujos_sesion.h"
#include "sesion/router/app_router.h"
#include "sesion/router/router_notifier.h"
#include "sesion/servicios_fondo.h"
#include "sesion/sesion.h"
#include "shared/services/auth_service.h"
#include "shared/services/dispositivo_service.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qx {

class QuexalApp : public QObject {
    Q_OBJECT
public:
    // `carpetaDiarioCaja`: where the principal device keeps its till journal (empty: the
    // user's documents folder). `impresion`: where the screens print; what it leaves
    // empty (all of it when none is given) is the system's own, the print dialog on the
    // main window. `claves`: the keys of the data folder of `preferencias` (none: the
    // saved accounts' device key stays in the preferences).
    QuexalApp(Backend &backend, Preferencias &preferencias, AjustesArranque ajustes,
              FabricasServicios servicios = {}, QString carpetaDiarioCaja = {},
              std::shared_ptr<EntornoImpresion> impresion = nullptr,
              std::shared_ptr<ClavesCarpetaDatos> claves = nullptr, QObject *parent = nullptr);
    ~QuexalApp() override;

    // The device preference that keeps the dark look on across restarts.
    static constexpr const char *kPrefTemaOscuro = "tema_oscuro";

    // Opens the router at "/login", follows the theme (as last chosen on this device) and
    // starts the listener.
    void iniciar();

    MainWindow &ventana() { return *ventana_; }
    Sesion &sesion() { return *sesion_; }
    ConfigEnVivo &configEnVivo() { return *configEnVivo_; }
    RouterNotifier &notifier() { return *notifier_; }
    AppRouter &router() { return *router_; }
    AuthService &auth() { return *auth_; }
    DispositivoService &dispositivos() { return *dispositivos_; }
    ServiciosFondo &servicios() { return *servicios_; }
    FlujosSesion &flujos() { return *flujos_; }
    Repositorios &repositorios() { return *repositorios_; }
    CajaService &caja() { return *caja_; }
    const AjustesArranque &ajustes() const { return ajustes_; }
    ContextoApp &contexto() { return *contexto_; }
    // Where the screens print (tests put recording stand-ins in its members).
    EntornoImpresion &impresion() { return *impresion_; }

    // Runs of the listener that have not ended (tests wait for 0).
    int cargasEnCurso() const { return enCurso_; }

private:
    void alCambiarAuth(std::optional<UsuarioSesion> usuario);
    QCoro::Task<void> cargarCuenta(UsuarioSesion usuario, std::uint64_t generacion);
    void registrarPantallas();
    bool vigente(std::uint64_t generacion) const { return generacion == generacion_; }

    Backend &backend_;
    Preferencias &prefs_;
    std::shared_ptr<ClavesCarpetaDatos> claves_;
    AjustesArranque ajustes_;
    std::unique_ptr<MainWindow> ventana_;
    std::unique_ptr<Sesion> sesion_;
    std::unique_ptr<ConfigEnVivo> configEnVivo_;  // the settings following the config row
    std::unique_ptr<AuthService> auth_;
    std::unique_ptr<DispositivoService> dispositivos_;
    std::unique_ptr<RouterNotifier> notifier_;
    std::unique_ptr<AppRouter> router_;
    std::unique_ptr<ServiciosFondo> servicios_;
    std::unique_ptr<FlujosSesion> flujos_;
    std::unique_ptr<Repositorios> repositorios_;
    std::unique_ptr<CajaService> caja_;
    std::shared_ptr<EntornoImpresion> impresion_;
    std::unique_ptr<ContextoApp> contexto_;
    QPropertyNotifier temaSub_;
    QPropertyNotifier avisosSub_;  // the print stations' notices on the window
    QPropertyNotifier avisosTallerSub_;
    std::optional<std::string> idRecordado_;
    std::uint64_t generacion_ = 0;
    int enCurso_ = 0;
};

}  // namespace qx

/*
 * Builds the root of the program, gives its parts to the screens through one context, and keeps
 * the session in step with the signed-in account. The constructor creates the services in order of
 * dependence and registers the screens; iniciar must then be called to apply the look, open the
 * first page and start listening for sign-ins. Each account change raises a generation number, and
 * the asynchronous load that follows carries its own copy of it. After a wait, a load whose number
 * is no longer current stops without writing to the session.
 */
#include "app/quexal_app.h"

#include "sesion/router/nombres_pantallas.h"

#include "app/impresion_sistema.h"
#include "app/registro_pantallas.h"
#include "core/util/categorias_log.h"

#include "core/util/tareas.h"
#include "features/auth/registro_empresa_screen.h"
#include "features/placeholders/provisional_screen.h"
#include "sesion/estado_mostrador.h"
#include "shared/services/log_service.h"
#include "shared/widgets/dialog_impresion_qt.h"

#include "shared/widgets/qx_theme.h"
#include "shared/widgets/regla_de_la_rueda.h"
#include <QDebug>
#include <QPointer>

namespace qx {

QuexalApp::QuexalApp(Backend &backend, Preferencias &preferencias, AjustesArranque ajustes,
                     FabricasServicios servicios, QString carpetaDiarioCaja,
                     std::shared_ptr<EntornoImpresion> impresion,
                     std::shared_ptr<ClavesCarpetaDatos> claves, QObject *parent)
    : QObject(parent), backend_(backend), prefs_(preferencias), claves_(std::move(claves)),
      ajustes_(std::move(ajustes)) {
    ReglaDeLaRueda::instalar();
    // The order matters from here on: the router needs the window's page stack and the notifier,
    // and the notifier needs the session.
    ventana_ = std::make_unique<MainWindow>();
    sesion_ = std::make_unique<Sesion>(prefs_);
    configEnVivo_ = std::make_unique<ConfigEnVivo>(*sesion_, backend_);
    CuentaSoporte soporte{ajustes_.soporteEmail.toStdString(),
                          ajustes_.soporteNombre.toStdString()};
    auth_ = std::make_unique<AuthService>(backend_, prefs_, std::move(soporte));
    dispositivos_ = std::make_unique<DispositivoService>(backend_, prefs_);
    notifier_ = std::make_unique<RouterNotifier>(*sesion_);
    router_ = std::make_unique<AppRouter>(*notifier_, ventana_->pilaPaginas());
    ventana_->setVolver([this] { return router_->volver(); });
    // Leaving the options locks them again: the next visit passes the gate again.
    connect(router_.get(), &AppRouter::ubicacionCambiada, this, [this](const QString &u) {
        // The query is cut off first, so an options address with a query still counts as being
        // inside the options.
        if (!esRutaOpciones(rutaSinQuery(u))) sesion_->opcionesDesbloqueadas = false;
    });
    servicios_ = std::make_unique<ServiciosFondo>(*sesion_, std::move(servicios));
    // Either list changing sends both again, joined: one kitchen notice and two from the workshop
    // give the window three. The window is checked because the destructor drops it while these
    // subscriptions still exist.
    auto avisos = [this] {
        if (ventana_)
            ventana_->setAvisosFijos(servicios_->avisosComanda.value() +
                                     servicios_->avisosTaller.value());
    };
    avisosSub_ = servicios_->avisosComanda.addNotifier(avisos);
    avisosTallerSub_ = servicios_->avisosTaller.addNotifier(avisos);
    flujos_ = std::make_unique<FlujosSesion>(backend_, *sesion_);
    repositorios_ = std::make_unique<Repositorios>(backend_);
    caja_ = std::make_unique<CajaService>(backend_, std::move(carpetaDiarioCaja));
    // The environment given is filled in place, not copied, so the others who share it see the
    // same dialog and printers. What the caller already set is kept.
    impresion_ = impresion ? std::move(impresion) : std::make_shared<EntornoImpresion>();
    if (!impresion_->dialogo)
        impresion_->dialogo = std::make_shared<DialogImpresionQt>(ventana_.get());
    if (!impresion_->guardarComo)
        impresion_->guardarComo = [](QWidget *padre, QString titulo, QString nombre) {
            return elegirRutaPdf(padre, std::move(titulo),
                                 CompartirEnCarpeta::carpetaPorDefecto().filePath(nombre));
        };
    completarConSistema(*impresion_, backend_);
    // Put together once all it names exists, and before the screens are registered, since their
    // factories keep a reference to it. The key store pointer is null when none was given.
    contexto_.reset(new ContextoApp{prefs_, ajustes_, *sesion_, *flujos_, *auth_, *dispositivos_,
                                    *router_, *servicios_, *repositorios_, *caja_, *impresion_,
                                    claves_.get()});
    registrarPantallas();
}

QuexalApp::~QuexalApp() {
    // Later runs of the listener see a newer generation and write nothing.
    ++generacion_;
    notifier_->dispose();
    // The pages go first: they watch the session's streams and services. Then the
    // counter's catalogue kept in the session, which reads through the repositories.
    ventana_.reset();
    // The session outlives this line, so the catalogue has to be let go by hand while the
    // repositories still exist.
    EstadoMostrador::de(*sesion_).soltarCatalogo();
}

void QuexalApp::registrarPantallas() {
    // A location no route matches, or a screen of the table with no factory, is a fault
    // of the program: logged, and fatal where QUEXAL_RUTAS_ESTRICTAS is set (the tests).
    const bool estricto = qEnvironmentVariableIsSet("QUEXAL_RUTAS_ESTRICTAS");
    auto desconocida = [estricto](const QString &nombre) {
        if (estricto) qFatal("Ruta o pantalla desconocida: %s", qPrintable(nombre));
        qCritical("Ruta o pantalla desconocida: %s", qPrintable(nombre));
    };
    router_->setAlDesconocer(desconocida);
    // A screen of the table without a factory still opens, as a provisional page whose action goes
    // back.
    router_->setFabricaPorDefecto([this](const PaginaRuta &p) -> QWidget * {
        return new ProvisionalScreen(p, [this] { router_->volver(); });
    });
    router_->registrar(pantallas::kRegistroEmpresa, [this](const PaginaRuta &) -> QWidget * {
        // Queued: the sign-out event, queued before, resets the session first.
        auto alSalir = [this] {
            QMetaObject::invokeMethod(
                this, [this] { router_->go(QString(AppRouter::kUbicacionInicial)); },
                Qt::QueuedConnection);
        };
        return new RegistroEmpresaScreen(*auth_, ajustes_.webRegistro, alSalir);
    });
    registrarPantallasAreas(*router_, *contexto_);
    // Comes after all the registrations; any earlier, screens still waiting for their factory
    // would be reported as missing.
    for (const QString &pantalla : router_->pantallasSinFabrica()) desconocida(pantalla);
}

// The stored look is set before the notifier is attached, so restoring it does not write it back.
// With nothing stored, the session's own default is used.
void QuexalApp::iniciar() {
    // The look chosen last on this device, kept across restarts and sign-outs.
    if (const std::optional<bool> oscuro = prefs_.leerBool(QString::fromLatin1(kPrefTemaOscuro)))
        sesion_->themeMode = *oscuro;
    QXTheme::segun(sesion_->themeMode.value()).aplicar();
    temaSub_ = sesion_->themeMode.addNotifier([this] {
        QXTheme::segun(sesion_->themeMode.value()).aplicar();
        prefs_.escribir(QString::fromLatin1(kPrefTemaOscuro), sesion_->themeMode.value());
    });
    // The first page is asked for before listening to the account, so there is one to show while
    // the account loads.
    router_->go(QString(AppRouter::kUbicacionInicial));
    auth_->authStateChanges(
        this, [this](std::optional<UsuarioSesion> u) { alCambiarAuth(std::move(u)); });
}

void QuexalApp::alCambiarAuth(std::optional<UsuarioSesion> usuario) {
    // With account "a" remembered, another event for "a" just renews authState and leaves the
    // generation alone, so a load under way goes on. An event for "b" passes this test and starts
    // afresh.
    if (usuario && idRecordado_ && *idRecordado_ == usuario->id) {
        // The same account again (a token refresh): nothing to load.
        sesion_->authState = usuario;
        return;
    }
    // Raised for sign-outs too: a load started as 4 finds 5 after its wait and gives up, so it
    // cannot fill a session already cleared.
    const std::uint64_t gen = ++generacion_;
    if (!usuario) {
        idRecordado_.reset();
        sesion_->authState = std::nullopt;
        sesion_->restablecer();
        return;
    }
    sesion_->authState = usuario;
    // Remembered before the load starts, so a token refresh arriving meanwhile does not start a
    // second one.
    idRecordado_ = usuario->id;
    sinEsperar(cargarCuenta(*usuario, gen));
}

QCoro::Task<void> QuexalApp::cargarCuenta(UsuarioSesion usuario, std::uint64_t gen) {
    QPointer<QuexalApp> yo(this);
    ++enCurso_;
    // Lowers the count on every way out, early returns and exceptions included. It goes through a
    // QPointer because the app may be destroyed while the coroutine waits.
    struct Fin {
        QPointer<QuexalApp> app;
        ~Fin() {
            if (app) --app->enCurso_;
        }
    } fin{yo};
    (void)usuario;

    LoginResult r;
    try {
        r = co_await auth_->cargarSesionActiva();
    } catch (const std::exception &e) {
        qCWarning(lcSesion).noquote() << "carga de la cuenta:" << e.what();
        co_return;
    }
    // The pointer is tested first, since vigente is a member and cannot be called on an app that
    // is gone. The same test follows the device search.
    if (!yo || !vigente(gen)) co_return;

    if (!r.user) {
        // An account with no user behind it is signed out. It is forgotten first, so that signing
        // in again with it loads it instead of passing for a refresh.
        idRecordado_.reset();
        try {
            co_await auth_->logout();
        } catch (const std::exception &e) {
            qCWarning(lcSesion).noquote() << "cierre de sesión:" << e.what();
        }
        co_return;
    }

    sesion_->currentUser = r.user;
    if (r.tenantConfig) {
        // The printers chosen on this device are merged over the company's configuration. If they
        // cannot be read, the configuration is used as it came, so the load goes on.
        try {
            LocalConfigService local(prefs_, r.tenantConfig->id);
            sesion_->tenantConfig = fusionarImpresoras(*r.tenantConfig, local.cargar());
        } catch (const std::exception &e) {
            qCWarning(lcSesion).noquote() << "impresoras del dispositivo:" << e.what();
            sesion_->tenantConfig = *r.tenantConfig;
        }
    }

    const std::string empresa = r.user->empresaId;
    // Without a company there is no device to look up, and dispositivoCargado is not touched.
    if (empresa.empty()) co_return;
    BusquedaDispositivo b = co_await dispositivos_->cargar(empresa);
    if (!yo || !vigente(gen)) co_return;
    // A failed search is logged, here and through the backend without waiting, but does not end
    // the load: the session is told of the failure below.
    if (b.fallida()) {
        qCWarning(lcSesion).noquote()
            << "no se pudo consultar el dispositivo:" << QString::fromStdString(b.error);
        EntradaLog entrada;
        entrada.contexto = "sesion";
        entrada.operacion = "cargar_dispositivo";
        entrada.tabla = "dispositivos";
        entrada.empresaId = empresa;
        entrada.mensaje = "No se pudo consultar el dispositivo";
        entrada.detalle = b.error;
        sinEsperar(LogService::warning(backend_, std::move(entrada)));
    }
    sesion_->dispositivoBusquedaFallida = b.fallida();
    sesion_->dispositivoActual = b.dispositivo;
    sesion_->dispositivoAtendido = false;  // a new result for the home screen to act on
    // Set last, so when it turns true the result, the failure mark and the pending flag already
    // belong to this search.
    sesion_->dispositivoCargado = true;
}

}  // namespace qx

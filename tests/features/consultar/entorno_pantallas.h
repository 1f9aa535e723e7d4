/*
 * Builds, in one constructor, the chain of objects that a screen depends on, each made after those
 * it is given. The backend and its company come first, then the session and the services, then the
 * router over a page stack, and last the context that ties them together. Screens can be
 * registered only then, since that takes both the router and the context. The session fields are
 * filled at the end, so a test can go straight to a route. On destruction the router and its pages
 * go before the rest.
 */
#pragma once
// What a screen reaches through ContextoApp, without the root app: an embedded backend
// with one company, its administrator signed in and picked on a loaded device, and a
// router whose unregistered screens are blank pages named after their screen type.

#include "app/registro_pantallas.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "sesion/contexto_app.h"
#include "sesion/router/router_notifier.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QStackedWidget>

#include <memory>

namespace qxtest {

// Members are destroyed in reverse order of declaration, so "app" goes before the objects it was
// built from; keep it below them when adding a member.
struct EntornoPantallas {
    std::unique_ptr<qx::SqliteBackend> backend;
    qx::PreferenciasMemoria prefs;
    qx::AjustesArranque ajustes;
    std::unique_ptr<qx::Sesion> sesion;
    std::unique_ptr<qx::FlujosSesion> flujos;
    std::unique_ptr<qx::AuthService> auth;
    std::unique_ptr<qx::DispositivoService> dispositivos;
    std::unique_ptr<qx::RouterNotifier> notifier;
    std::unique_ptr<QStackedWidget> pila;
    std::unique_ptr<qx::AppRouter> router;
    std::unique_ptr<qx::ServiciosFondo> servicios;
    std::unique_ptr<qx::Repositorios> repositorios;
    std::unique_ptr<qx::CajaService> caja;
    qx::EntornoImpresion impresion;  // nothing prints here
    std::unique_ptr<qx::ContextoApp> app;
    qx::EmpresaCreada empresa;

    EntornoPantallas() {
        backend = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        empresa = crearEmpresaDePrueba(*backend, "ana@taller.es", "secreto123", "Taller Ana");
        sesion = std::make_unique<qx::Sesion>(prefs);
        flujos = std::make_unique<qx::FlujosSesion>(*backend, *sesion);
        auth = std::make_unique<qx::AuthService>(*backend, prefs, qx::CuentaSoporte{});
        dispositivos = std::make_unique<qx::DispositivoService>(*backend, prefs);
        notifier = std::make_unique<qx::RouterNotifier>(*sesion);
        pila = std::make_unique<QStackedWidget>();
        // Gives the pages room to be laid out, as the tests click on widgets inside them.
        pila->resize(1000, 700);
        router = std::make_unique<qx::AppRouter>(*notifier, pila.get());
        servicios = std::make_unique<qx::ServiciosFondo>(*sesion, qx::FabricasServicios{});
        repositorios = std::make_unique<qx::Repositorios>(*backend);
        caja = std::make_unique<qx::CajaService>(*backend);
        // The values are matched by position, so their order has to follow the members of
        // ContextoApp.
        app.reset(new qx::ContextoApp{prefs, ajustes, *sesion, *flujos, *auth, *dispositivos,
                                      *router, *servicios, *repositorios, *caja, impresion});
        router->setFabricaPorDefecto([](const qx::PaginaRuta &p) -> QWidget * {
            auto *w = new QWidget;
            w->setObjectName(p.pantalla);
            return w;
        });
        qx::registrarPantallasConsulta(*router, *app);

        qx::QXUser admin;
        admin.id = empresa.usuarioId;
        admin.empresaId = empresa.empresaId;
        admin.nombre = "Ana";
        admin.email = "ana@taller.es";
        admin.rol = qx::UserRole::admin;
        // The signed-in user carries the id and e-mail of the company just created, so the session
        // and the stored rows speak of the same person.
        sesion->authState = qx::UsuarioSesion{empresa.usuarioId, "ana@taller.es"};
        sesion->currentUser = admin;
        sesion->dispositivoCargado = true;
        sesion->usuarioActivo = admin;
    }
    ~EntornoPantallas() {
        // Pages first: they hold references into the context.
        router.reset();
        pila.reset();
    }

    // Returns a plain QWidget; tests cast it with qobject_cast, which gives null when another page
    // is showing.
    QWidget *paginaActual() const { return router->paginaActual(); }
};

}  // namespace qxtest

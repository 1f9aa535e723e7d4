#pragma once
// A signed-in session for the home screen's tests: the embedded backend with one
// company ("Bar Ana", administrator ana@bar.es), and the root app's holders set by
// hand (the authentication listener is not started), so that each test decides when
// the device lookup ends and who is working on the device.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

namespace qxtest {

class BackendHome : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    bool fallarSalida = false;
    QCoro::Task<void> signOut() override {
        if (fallarSalida) throw qx::BackendError(qx::codigos::red, "Sin conexión");
        co_await qx::SqliteBackend::signOut();
    }
};

struct EntornoHome {
    std::unique_ptr<BackendHome> backend;
    std::unique_ptr<qx::PreferenciasMemoria> prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;

    EntornoHome() {
        backend = std::make_unique<BackendHome>(qxtest::opcionesEnMemoria());
        prefs = std::make_unique<qx::PreferenciasMemoria>();
        empresa = qx::crearEmpresa(*backend, "ana@bar.es", "secreto123", "Bar Ana");
        app = std::make_unique<qx::QuexalApp>(*backend, *prefs, qx::AjustesArranque{});
    }
    ~EntornoHome() {
        // The pages go before the holders they watch (the root app destroys its window
        // after the session's streams).
        QStackedWidget *pila = app->ventana().pilaPaginas();
        while (pila->count() > 0) delete pila->widget(0);
        app.reset();
        backend.reset();
    }

    qx::Sesion &sesion() { return app->sesion(); }
    qx::ContextoApp &contexto() { return app->contexto(); }

    qx::TenantConfig config(const std::string &modo = "qxtpv") const {
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.modoApp = modo;
        return c;
    }

    // The account signed in with its company and settings. The device lookup has not
    // ended unless `dispositivoCargado`; when it has, this installation is registered
    // unless `registrado` is false (home would ask to register it).
    void entrar(bool dispositivoCargado = true, const std::string &modo = "qxtpv",
                bool registrado = true) {
        qx::Sesion &s = sesion();
        s.authState = qx::UsuarioSesion{empresa.usuarioId, "ana@bar.es"};
        qx::QXUser cuenta;
        cuenta.id = empresa.usuarioId;
        cuenta.empresaId = empresa.empresaId;
        cuenta.nombre = "Ana";
        cuenta.email = "ana@bar.es";
        cuenta.rol = qx::UserRole::admin;
        s.currentUser = cuenta;
        s.tenantConfig = config(modo);
        if (dispositivoCargado && registrado) {
            qx::Dispositivo d;
            d.id = "dispositivo-1";
            d.empresaId = empresa.empresaId;
            d.nombre = "PC caja";
            s.dispositivoActual = d;
        }
        s.dispositivoCargado = dispositivoCargado;
    }

    // The employee working on the device (none: nobody picked).
    void elegir(std::optional<qx::UserRole> rol) {
        if (!rol) {
            sesion().usuarioActivo = std::nullopt;
            return;
        }
        qx::QXUser u;
        u.id = "empleado-1";
        u.empresaId = empresa.empresaId;
        u.nombre = "Luis";
        u.rol = *rol;
        sesion().usuarioActivo = u;
    }

    // The company's till row.
    void caja(bool abierta) {
        if (!cajaCreada) {
            qx::Json fila = {{"empresa_id", empresa.empresaId}, {"abierta", abierta}};
            backend->insertar("cajas", fila, false);
            cajaCreada = true;
            return;
        }
        qx::Json cambio = {{"abierta", abierta}};
        backend->actualizar(qx::Query("cajas").eq("empresa_id", empresa.empresaId), cambio, false);
    }
    bool cajaCreada = false;

    // A product row of the company.
    void producto(const std::string &nombre, bool controlStock, double stock, double minimo,
                  bool activo = true, const std::string &tipo = "producto") {
        static int n = 0;
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", ++n);
        qx::Json fila = {{"id", id},
                         {"empresa_id", empresa.empresaId},
                         {"nombre", nombre},
                         {"activo", activo},
                         {"tipo", tipo},
                         {"control_stock", controlStock},
                         {"stock_actual", stock},
                         {"stock_minimo", minimo}};
        backend->insertar("productos", fila, false);
    }
};

}  // namespace qxtest

#pragma once
// A signed-in session for the home screen's tests: the screen fixture ("Bar Ana",
// administrator ana@bar.es) with the root app's holders set by hand (the authentication
// listener is not started), so that each test decides when the device lookup ends and
// who is working on the device.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/galeria.h"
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

struct EntornoHome : EntornoPantallaDe<BackendHome> {
    // `b`: a test double of the backend (none: one in memory).
    explicit EntornoHome(std::unique_ptr<BackendHome> b = nullptr)
        : EntornoPantallaDe<BackendHome>(conDoble(std::move(b))) {}

    // Built in the light or the dark look (applied before the program's window is made),
    // signed in with the administrator working.
    struct EnTema {
        bool oscuro;
    };
    explicit EntornoHome(EnTema t)
        : EntornoPantallaDe<BackendHome>((aplicarTema(t.oscuro), conDoble(nullptr))) {
        entrar();
        elegir(qx::UserRole::admin);
        sesion().themeMode = t.oscuro;
    }

    static Opciones conDoble(std::unique_ptr<BackendHome> b) {
        Opciones o;
        o.backend = std::move(b);
        return o;
    }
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
        firmarAdministrador();
        qx::Sesion &s = sesion();
        s.tenantConfig = config(modo);
        if (dispositivoCargado && registrado) {
            qx::Dispositivo d = dispositivo("dispositivo-1");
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

    // Signed in with the administrator working, the window shown at `ancho` × `alto`.
    void abrirComoAdministrador(int ancho, int alto) {
        entrar();
        elegir(qx::UserRole::admin);
        mostrar(ancho, alto);
    }
    // The company's settings with a full business address in Sevilla.
    qx::TenantConfig configSevilla() {
        qx::TenantConfig c = sesion().tenantConfig.value();
        c.cif = "B12345674";
        c.direccion = "Calle Feria 12";
        c.cp = "41003";
        c.poblacion = "Sevilla";
        c.provincia = "Sevilla";
        c.telefono = "954 000 111";
        return c;
    }
    // The company's settings row.
    qx::Json filaConfig() {
        return backend->seleccionar(qx::Query("config").eq("empresa_id", empresa.empresaId)).at(0);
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
        qx::Json fila = {{"id", uuidDe(++n)},     {"empresa_id", empresa.empresaId},
                         {"nombre", nombre},      {"activo", activo},
                         {"tipo", tipo},          {"control_stock", controlStock},
                         {"stock_actual", stock}, {"stock_minimo", minimo}};
        backend->insertar("productos", fila, false);
    }
};

}  // namespace qxtest

/*
 * Wires a home strip to an in-memory backend and hand-made session state, so a test can set a
 * situation and read back what the strip asked for. Entorno builds the objects in its constructor;
 * entrar must come before cambiarConfig, since it puts the config in the session. Session setters
 * change the holders directly, while the till and closing helpers write backend rows. The strip's
 * actions open nothing: they append to a Registro, which the test then inspects.
 */
#pragma once
// A signed-in session for the status strip's tests and gallery: the embedded backend
// with one company, the session holders, streams and router built by hand (no screen
// of the program is registered: every route shows an empty page named after its
// screen), and a window the strip lives in. What the strip opens is recorded.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "features/home/stats_strip.h"
#include "sesion/contexto_app.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qxtest {

using namespace qx;

// Any negative number means no role, so elegir(rolDe(-1)) clears the active user. Other numbers
// are cast without a range check and must match a UserRole value.
inline std::optional<UserRole> rolDe(int n) {
    if (n < 0) return std::nullopt;
    return static_cast<UserRole>(n);
}

inline QDateTime utc(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// What the strip asked to open.
struct Registro {
    // One label per request, in call order; nothing here clears the list between steps.
    QStringList llamadas;
    std::optional<CajaState> caja;
    // Empty both before any summary request and after one that carried no start; llamadas tells
    // the two apart.
    std::optional<QDateTime> inicio;
    std::string empresa;
    // What the summary calls once it has recorded the period.
    std::function<void(const QDateTime &)> alCerrar;
};

// Members are destroyed in reverse order of declaration, so an object built from others must be
// declared after them.
struct Entorno {
    std::unique_ptr<SqliteBackend> backend;
    PreferenciasMemoria prefs;
    AjustesArranque ajustes;
    std::unique_ptr<Sesion> sesion;
    std::unique_ptr<AuthService> auth;
    std::unique_ptr<DispositivoService> dispositivos;
    std::unique_ptr<RouterNotifier> notifier;
    std::unique_ptr<QStackedWidget> pila;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<ServiciosFondo> servicios;
    std::unique_ptr<FlujosSesion> flujos;
    std::unique_ptr<Repositorios> repositorios;
    std::unique_ptr<CajaService> servicioCaja;
    EntornoImpresion impresion;  // nothing prints here
    std::unique_ptr<ContextoApp> app;
    EmpresaCreada empresa;
    Registro registro;
    // Last, so the strip inside goes before the holders it watches.
    std::unique_ptr<QWidget> ventana;

    Entorno() {
        // Each step dereferences pointers filled by the steps above it, so the order of these
        // assignments matters.
        backend = std::make_unique<SqliteBackend>(qxtest::opcionesEnMemoria());
        empresa =
            qxtest::crearEmpresaDePrueba(*backend, "ana@taller.es", "secreto123", "Taller Ana");
        sesion = std::make_unique<Sesion>(prefs);
        auth = std::make_unique<AuthService>(*backend, prefs, CuentaSoporte{});
        dispositivos = std::make_unique<DispositivoService>(*backend, prefs);
        notifier = std::make_unique<RouterNotifier>(*sesion);
        pila = std::make_unique<QStackedWidget>();
        router = std::make_unique<AppRouter>(*notifier, pila.get());
        // The page carries its screen's name as object name, which lets a test tell where a
        // navigation ended.
        router->setFabricaPorDefecto([](const PaginaRuta &p) -> QWidget * {
            auto *w = new QWidget;
            w->setObjectName(p.pantalla);
            return w;
        });
        servicios = std::make_unique<ServiciosFondo>(*sesion, FabricasServicios{});
        flujos = std::make_unique<FlujosSesion>(*backend, *sesion);
        repositorios = std::make_unique<Repositorios>(*backend);
        servicioCaja = std::make_unique<CajaService>(*backend);
        app.reset(new ContextoApp{prefs, ajustes, *sesion, *flujos, *auth, *dispositivos, *router,
                                  *servicios, *repositorios, *servicioCaja, impresion});
        ventana = std::make_unique<QWidget>();
        ventana->resize(900, 120);
    }
    ~Entorno() {
        // The window goes first, taking the strip with it, while the session and notifier still
        // exist; only then is the notifier disposed.
        ventana.reset();
        notifier->dispose();
    }

    // Signed in, with the company's settings; the device lookup has ended unless said.
    void entrar(const std::string &modo = "qxtpv", bool dispositivoCargado = true) {
        sesion->authState = UsuarioSesion{empresa.usuarioId, "ana@taller.es"};
        QXUser cuenta;
        cuenta.id = empresa.usuarioId;
        cuenta.empresaId = empresa.empresaId;
        cuenta.nombre = "Ana";
        cuenta.rol = UserRole::admin;
        sesion->currentUser = cuenta;
        TenantConfig c = TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.modoApp = modo;
        sesion->tenantConfig = c;
        sesion->dispositivoCargado = dispositivoCargado;
    }
    void elegir(std::optional<UserRole> rol, const std::string &nombre = "Luis") {
        if (!rol) {
            sesion->usuarioActivo = std::nullopt;
            return;
        }
        QXUser u;
        // The id comes from the role's number, so a role valued 2 gives "empleado-2" and two names
        // with the same role share an id. No employee row is stored.
        u.id = "empleado-" + std::to_string(int(*rol));
        u.empresaId = empresa.empresaId;
        u.nombre = nombre;
        u.rol = *rol;
        sesion->usuarioActivo = u;
    }
    // Edits a copy and assigns it whole, so several changes reach the session as one assignment.
    void cambiarConfig(const std::function<void(TenantConfig &)> &cambio) {
        TenantConfig c = sesion->tenantConfig.value();
        cambio(c);
        sesion->tenantConfig = c;
    }

    // The company's till row (created on first use).
    void caja(bool abierta, std::optional<QDateTime> desde = std::nullopt,
              const std::string &sesionCaja = "") {
        // Every call writes all three fields, so omitted arguments erase earlier values:
        // caja(true, t, "s1") followed by caja(false) leaves one closed row with null time and
        // null session.
        Json fila = Json::object();
        fila["abierta"] = abierta;
        fila["abierta_en"] = desde ? Json(fechaIsoUtc(*desde)) : Json(nullptr);
        fila["caja_session_id"] = sesionCaja.empty() ? Json(nullptr) : Json(sesionCaja);
        const Json existe =
            backend->seleccionar(Query("cajas").eq("empresa_id", empresa.empresaId));
        if (existe.empty()) {
            fila["empresa_id"] = empresa.empresaId;
            backend->insertar("cajas", fila, false);
        } else {
            backend->actualizar(Query("cajas").eq("empresa_id", empresa.empresaId), fila, false);
        }
    }
    // Adds a row on each call, unlike caja, so closings accumulate. The company is a parameter, so
    // rows can belong to a company other than the signed-in one.
    void cierre(const std::string &empresaId, std::optional<QDateTime> cerradaEn,
                const std::string &tipo = "turno") {
        Json fila = Json::object();
        fila["empresa_id"] = empresaId;
        fila["cerrada_en"] = cerradaEn ? Json(fechaIsoUtc(*cerradaEn)) : Json(nullptr);
        fila["tipo_cierre"] = tipo;
        backend->insertar("cierres", fila, false);
    }

    // The callbacks capture this, so they must not outlive the Entorno.
    StatsStrip::Acciones acciones() {
        StatsStrip::Acciones a;
        a.abrirCaja = [this](QWidget *, ContextoApp &) { registro.llamadas << "abrir caja"; };
        a.cerrarCaja = [this](QWidget *, ContextoApp &, const CajaState &c) {
            registro.llamadas << "cerrar caja";
            registro.caja = c;
        };
        a.resumenPeriodo = [this](QWidget *, ContextoApp &, const std::string &e,
                                  std::optional<QDateTime> inicio, bool aviso,
                                  std::function<void(const QDateTime &)> alCerrar) {
            registro.llamadas << (aviso ? "aviso mensual" : "resumen");
            registro.inicio = inicio;
            registro.empresa = e;
            // Kept but not called: the test invokes it to play the summary recording its period. A
            // later summary request replaces it.
            registro.alCerrar = std::move(alCerrar);
        };
        a.buscarActualizaciones = [this](QWidget *, ContextoApp &) {
            registro.llamadas << "actualizaciones";
        };
        return a;
    }
    StatsStrip *strip() {
        // The window owns the strip. It is created before show() because Qt shows existing
        // children along with their parent, but not ones added to a window already visible.
        auto *s = new StatsStrip(*app, acciones(), ventana.get());
        s->resize(900, s->sizeHint().height());
        ventana->show();
        return s;
    }

    // Searches by object name at any depth under the window; null when there is no such dialog.
    QDialog *dialogoPin() const { return ventana->findChild<QDialog *>("dialogoPin"); }
    QString aviso() const { return textoAviso(ventana.get()); }
};

}  // namespace qxtest

#pragma once
// A device signed in through the program as main composes it: the embedded backend in
// memory (or the one a test hands in) with one company ("Bar Ana", administrator Ana),
// preferences in memory, the root app, and the session's holders set as the sign-in and
// the device lookup would set them. The area fixtures and the screen tests build on it;
// a fixture whose backend is a test double of the embedded one names it as `B`.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/galeria.h"
#include "support/soporte.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace qxtest {

// A fixed id of the form the backend takes: uuidDe(3) is 00000000-0000-4000-8000-000000000003.
inline std::string uuidDe(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
}

// The visible button named `nombre` under `raiz`, waited for up to `esperaMs` (a zone
// rebuilt shows its new buttons on the next turn of the event loop); none when there is none.
template <typename B = QPushButton>
B *boton(QWidget *raiz, const QString &nombre, int esperaMs = 30000) {
    B *r = nullptr;
    const bool visto = QTest::qWaitFor(
        [&] {
            for (B *b : raiz->findChildren<B *>(nombre))
                if (b->isVisible()) return (r = b) != nullptr;
            return false;
        },
        esperaMs);
    return visto ? r : nullptr;
}

template <typename B> struct EntornoPantallaDe {
    struct Opciones {
        std::unique_ptr<B> backend;                      // none: one in memory
        std::unique_ptr<qx::PreferenciasMemoria> prefs;  // none: new ones
        std::string email = "ana@bar.es";
        std::string nombreEmpresa = "Bar Ana";
        std::optional<qx::EmpresaCreada> empresa;  // made elsewhere (a shared file)
        qx::AjustesArranque ajustes;
        qx::FabricasServicios servicios;
        QString carpetaDiarioCaja;
        std::shared_ptr<qx::EntornoImpresion> impresion;
    };

    std::unique_ptr<B> backend;
    std::unique_ptr<qx::PreferenciasMemoria> prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;
    std::string email;

    EntornoPantallaDe() : EntornoPantallaDe(Opciones()) {}

    // The backend's options: in memory, or with `enArchivo` on a database file that a
    // second device's backend can open.
    static qx::SqliteBackendOptions opcionesBackend(bool enArchivo) {
        qx::SqliteBackendOptions o = qxtest::opcionesEnMemoria();
        if (enArchivo) o.rutaBaseDatos = (carpetaTemporal() + "/quexal.db").toStdString();
        return o;
    }
    // Options with a backend opened on `o`.
    static Opciones conBackend(const qx::SqliteBackendOptions &o) {
        Opciones r;
        r.backend = std::make_unique<B>(o);
        return r;
    }
    // Options for the company `nombreEmpresa` of the administrator `email`.
    static Opciones deEmpresa(std::string email, std::string nombreEmpresa) {
        Opciones r;
        r.email = std::move(email);
        r.nombreEmpresa = std::move(nombreEmpresa);
        return r;
    }
    explicit EntornoPantallaDe(Opciones o) : email(o.email) {
        backend =
            o.backend ? std::move(o.backend) : std::make_unique<B>(qxtest::opcionesEnMemoria());
        prefs = o.prefs ? std::move(o.prefs) : std::make_unique<qx::PreferenciasMemoria>();
        empresa = o.empresa
                      ? *o.empresa
                      : crearEmpresaDePrueba(*backend, o.email, "secreto123", o.nombreEmpresa);
        app = std::make_unique<qx::QuexalApp>(
            *backend, *prefs, std::move(o.ajustes), std::move(o.servicios),
            std::move(o.carpetaDiarioCaja), std::move(o.impresion));
    }
    ~EntornoPantallaDe() {
        // A write run apart answers its caller after it ends: the caller (a save of the
        // page) still reads the backend then, so it goes only once that answer is in.
        if (!QTest::qWaitFor([this] { return backend->llamadasAparteEnCurso() == 0; }, 60000))
            qWarning("una llamada aparte no volvió antes de cerrar el backend");
        // Dialogs and pages first, while the app they point into is still there.
        borrarDialogos();
        QStackedWidget *pila = app->ventana().pilaPaginas();
        while (pila->count() > 0) delete pila->widget(0);
        app.reset();
        backend.reset();
    }
    EntornoPantallaDe(const EntornoPantallaDe &) = delete;
    EntornoPantallaDe &operator=(const EntornoPantallaDe &) = delete;

    qx::Sesion &sesion() { return app->sesion(); }

    // The company's administrator as an account, named `nombre`.
    qx::QXUser administrador(const std::string &nombre = "Ana") const {
        qx::QXUser ana;
        ana.id = empresa.usuarioId;
        ana.empresaId = empresa.empresaId;
        ana.nombre = nombre;
        ana.email = email;
        ana.rol = qx::UserRole::admin;
        return ana;
    }

    // The administrator's account signed in (authenticated, its user read), named `nombre`.
    void firmarAdministrador(const std::string &nombre = "Ana") {
        qx::Sesion &s = sesion();
        s.authState = qx::UsuarioSesion{empresa.usuarioId, email};
        s.currentUser = administrador(nombre);
    }
    // A device row of the company, as the device lookup reads it.
    qx::Dispositivo dispositivo(const std::string &id,
                                qx::RolDispositivo rol = qx::RolDispositivo::gestion) const {
        qx::Dispositivo d;
        d.id = id;
        d.empresaId = empresa.empresaId;
        d.rol = rol;
        return d;
    }
    // The device lookup ended on `d`; with `atendido` the home screen has acted on it.
    void registrar(const qx::Dispositivo &d, bool atendido) {
        qx::Sesion &s = sesion();
        s.dispositivoActual = d;
        s.dispositivoAtendido = atendido;
        s.dispositivoCargado = true;
    }

    // Signed in as the administrator on the registered device `dispositivo`, the
    // administrator working; with `atendido` the home screen has acted on the device
    // lookup. The holders are set as the sign-in and the lookup would set them.
    void entrarAdministrador(const std::string &dispositivo = "d1", bool atendido = true,
                             qx::RolDispositivo rol = qx::RolDispositivo::gestion) {
        firmarAdministrador();
        registrar(this->dispositivo(dispositivo, rol), atendido);
        sesion().usuarioActivo = administrador();
    }

    // A product row of the company.
    void guardar(const qx::Producto &p) {
        backend->insertar("productos", p.toRow(empresa.empresaId), false);
    }
    // A product row of the company at 10 % VAT, in `familia` when given.
    qx::Producto productoDe(const std::string &id, const std::string &nombre, double precio,
                            const std::string &familia = {},
                            std::optional<std::string> codigo = std::nullopt) {
        qx::Producto p;
        p.id = id;
        p.nombre = nombre;
        p.precio = precio;
        p.iva = 10;
        p.codigo = std::move(codigo);
        p.familiaId = familia;
        guardar(p);
        return p;
    }
    // A customer of the company, stored through the program's repository.
    qx::Cliente cliente(const std::string &nombre, const std::string &nif,
                        const std::string &direccion = {}) {
        qx::Cliente c;
        c.id = qx::nuevoUuid();
        c.nombre = nombre;
        c.nif = nif;
        if (!direccion.empty()) c.direccion = direccion;
        esperar(app->repositorios().clientes(empresa.empresaId).crear(c));
        return c;
    }
    // A family row of the company.
    qx::Familia familia(const std::string &id, const std::string &nombre, int orden,
                        quint32 color = 0xFF1E88E5) {
        qx::Familia f;
        f.id = id;
        f.nombre = nombre;
        f.orden = orden;
        f.color = color;
        backend->insertar("familias", f.toRow(empresa.empresaId), false);
        return f;
    }
    // The settings the sales screens' tests start from: "Bar Ana" in counter mode, with
    // eight tables inside.
    qx::TenantConfig configBar() const {
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.modoApp = "qxtpv";
        c.tpvMesas = true;
        c.mesasInterior = 8;
        return c;
    }
    // Signed in as the administrator on a device of role `rol` the home screen has not
    // acted on yet, with `config` as the company's settings and a waiter working.
    void entrarConCamarero(const qx::TenantConfig &config,
                           qx::RolDispositivo rol = qx::RolDispositivo::gestion) {
        entrarAdministrador("dispositivo-1", false, rol);
        qx::Sesion &s = sesion();
        s.tenantConfig = config;
        qx::QXUser u;
        u.id = "empleado-1";
        u.empresaId = empresa.empresaId;
        u.nombre = "Luis García";
        u.rol = qx::UserRole::camarero;
        s.usuarioActivo = u;
    }
    // An employee row of the company (`pin` as stored).
    void empleado(const std::string &id, const std::string &nombre, const std::string &rol,
                  std::optional<std::string> pin, bool activo = true) {
        qx::Json fila = {{"id", id},         {"empresa_id", empresa.empresaId},
                         {"nombre", nombre}, {"rol", rol},
                         {"activo", activo}, {"pin", pin ? qx::Json(*pin) : qx::Json()}};
        backend->insertar("empleados", fila, false);
    }

    // The texts of the notice bars shown.
    QStringList avisos() { return textosAvisos(&app->ventana()); }

    // The window shown at `ancho` × `alto`.
    void mostrar(int ancho, int alto) {
        app->ventana().resize(ancho, alto);
        app->ventana().show();
    }
    // The page the router shows.
    QWidget *pagina() const { return app->router().paginaActual(); }
};

using EntornoPantalla = EntornoPantallaDe<qx::SqliteBackend>;

// A device built in the light or the dark look (applied before the program's window is
// made), signed in as the administrator.
inline std::unique_ptr<EntornoPantalla> entornoEnTema(bool oscuro) {
    aplicarTema(oscuro);
    auto e = std::make_unique<EntornoPantalla>();
    e->app->sesion().themeMode = oscuro;
    e->entrarAdministrador();
    return e;
}

// A document line typed by hand (no product of the catalogue).
inline qx::LineaDocumento lineaManual(const std::string &nombre, double precio, double cantidad,
                                      double iva,
                                      std::optional<std::string> descripcion = std::nullopt) {
    qx::LineaDocumento l;
    l.productoId = "manual";
    l.nombre = nombre;
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    l.descripcion = std::move(descripcion);
    return l;
}

// A visible widget under `raiz` by name, once the events already posted (the layout of the
// widgets just built) have run; null when there is none.
template <typename T> T *visible(QWidget *raiz, const QString &nombre) {
    if (!raiz) return nullptr;
    QCoreApplication::processEvents();
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible()) return w;
    return nullptr;
}

}  // namespace qxtest

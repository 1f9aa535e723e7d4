#pragma once
// A signed-in device at the counter: the embedded backend in memory with one company
// ("Bar Ana"), its families, products with codes and options and its employees; the
// root app's holders set by hand; the window shown, and the counter screen opened
// through the router.

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "features/tpv/tpv_screen.h"
#include "features/tpv/zonas_tpv.h"
#include "shared/models/pin_almacenado.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QApplication>
#include <QFloat16>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <memory>
#include <string>

namespace qxtest {

// A fixed id of the form the backend takes: uuidDe(3) is 00000000-0000-4000-8000-000000000003.
inline std::string uuidDe(int n) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", n);
    return id;
}

struct EntornoTpv {
    std::unique_ptr<qx::SqliteBackend> backend;
    std::unique_ptr<qx::PreferenciasMemoria> prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;
    qx::TenantConfig config;

    qx::SqliteBackendOptions opciones;

    // `enArchivo`: the database lives in a file that a second device's backend can open.
    explicit EntornoTpv(bool enArchivo = false) {
        opciones = qxtest::opcionesEnMemoria();
        if (enArchivo) opciones.rutaBaseDatos = (carpetaTemporal() + "/quexal.db").toStdString();
        backend = std::make_unique<qx::SqliteBackend>(opciones);
        prefs = std::make_unique<qx::PreferenciasMemoria>();
        empresa = qx::crearEmpresa(*backend, "ana@bar.es", "secreto123", "Bar Ana");
        app = std::make_unique<qx::QuexalApp>(*backend, *prefs, qx::AjustesArranque{});
        config = qx::TenantConfig::porDefecto();
        config.id = empresa.empresaId;
        config.nombreEmpresa = "Bar Ana";
        config.modoApp = "qxtpv";
        config.tpvCodigoBusqueda = true;
        config.tpvMesas = true;
        config.mesasInterior = 8;
        config.moduloTicketRegalo = true;
    }
    ~EntornoTpv() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w)) delete d;
        QStackedWidget *pila = app->ventana().pilaPaginas();
        while (pila->count() > 0) delete pila->widget(0);
        app.reset();
        backend.reset();
    }

    qx::Sesion &sesion() { return app->sesion(); }
    qx::EstadoMostrador &estado() { return qx::EstadoMostrador::de(sesion()); }
    qx::GanchosTpv &ganchos() { return qx::ganchosTpv(sesion()); }

    qx::Familia familia(const std::string &id, const std::string &nombre, int orden) {
        qx::Familia f;
        f.id = id;
        f.nombre = nombre;
        f.orden = orden;
        f.color = 0xFF1E88E5;
        backend->insertar("familias", f.toRow(empresa.empresaId), false);
        return f;
    }
    qx::Producto producto(const std::string &id, const std::string &nombre, double precio,
                          std::optional<std::string> codigo = std::nullopt,
                          const std::string &familia = {}) {
        qx::Producto p;
        p.id = id;
        p.nombre = nombre;
        p.precio = precio;
        p.iva = 10;
        p.codigo = codigo;
        p.familiaId = familia;
        guardar(p);
        return p;
    }
    void guardar(const qx::Producto &p) {
        backend->insertar("productos", p.toRow(empresa.empresaId), false);
    }
    void empleado(const std::string &id, const std::string &nombre, const std::string &rol,
                  std::optional<std::string> pin, bool activo = true) {
        qx::Json fila = {{"id", id},         {"empresa_id", empresa.empresaId},
                         {"nombre", nombre}, {"rol", rol},
                         {"activo", activo}, {"pin", pin ? qx::Json(*pin) : qx::Json()}};
        backend->insertar("empleados", fila, false);
    }

    void entrar() {
        qx::Sesion &s = sesion();
        s.authState = qx::UsuarioSesion{empresa.usuarioId, "ana@bar.es"};
        qx::QXUser cuenta;
        cuenta.id = empresa.usuarioId;
        cuenta.empresaId = empresa.empresaId;
        cuenta.nombre = "Ana";
        cuenta.email = "ana@bar.es";
        cuenta.rol = qx::UserRole::admin;
        s.currentUser = cuenta;
        s.tenantConfig = config;
        qx::Dispositivo d;
        d.id = "dispositivo-1";
        d.empresaId = empresa.empresaId;
        s.dispositivoActual = d;
        s.dispositivoCargado = true;
        qx::QXUser u;
        u.id = "empleado-1";
        u.empresaId = empresa.empresaId;
        u.nombre = "Luis García";
        u.rol = qx::UserRole::camarero;
        s.usuarioActivo = u;
    }

    // The counter screen, opened through the router, with its catalogue loaded.
    qx::TpvScreen *abrir() {
        app->ventana().resize(1280, 800);
        app->ventana().show();
        QApplication::setActiveWindow(&app->ventana());
        app->router().go(QStringLiteral("/ventas/tpv"));
        auto *t = qobject_cast<qx::TpvScreen *>(app->router().paginaActual());
        if (!t) return nullptr;
        QTest::qWaitFor(
            [t] {
                return t->findChildren<QPushButton *>(QRegularExpression("^producto_")).size() > 0;
            },
            5000);
        return t;
    }

    std::vector<qx::LineaTPV> lineas() { return estado().lineas.value(); }

    // The texts of the notice bars shown.
    QStringList avisos() {
        QStringList r;
        for (QWidget *b :
             app->ventana().findChildren<QWidget *>(QLatin1String(qx::snack::nombreBarra)))
            if (b->isVisible())
                for (QLabel *l : b->findChildren<QLabel *>())
                    if (!l->text().isEmpty()) r << l->text();
        return r;
    }
};

// Types a code into `destino` key by key with no pause between keys, then Enter, as a
// keyboard-wedge scanner does.
inline void escanear(QWidget *destino, const QString &codigo) {
    QTest::keyClicks(destino, codigo, Qt::NoModifier, 0);
    QTest::keyClick(destino, Qt::Key_Return);
}

template <typename T = QDialog> T *dialogoAbierto(const char *nombre) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(nombre) && w->isVisible()) return qobject_cast<T *>(w);
    return nullptr;
}

}  // namespace qxtest

/*
 * Builds a signed-in workshop session without going through a login: the constructor creates a
 * company in an in-memory database, starts the app on it and writes user and device straight into
 * the app's session. A test then navigates through `app`, adds clients with `cliente`, and checks
 * the outcome in `filas`, `pagina` and `enlaces`. The app works on references to the backend and
 * preferences held here, so both have to outlive it.
 */
#pragma once
// The workshop through the real composition: QuexalApp on an embedded backend with one
// workshop company, its administrator signed in on a registered device, two clients
// (one with a phone), and the links the program opens recorded instead of opened.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "features/taller/taller_card.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QApplication>
#include <QDialog>
#include <QUrl>

#include <memory>
#include <vector>

namespace qxtest {

struct EntornoTaller {
    std::unique_ptr<qx::SqliteBackend> backend;
    std::unique_ptr<qx::PreferenciasMemoria> prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;
    // Ids of the two clients the constructor inserts, for use in queries and routes.
    std::string conTelefono, sinTelefono;
    std::vector<QUrl> enlaces;

    // `webApp`: the web application's address the tracking links are built on.
    explicit EntornoTaller(const QString &webApp = QStringLiteral("https://app.ejemplo.es")) {
        backend = std::make_unique<qx::SqliteBackend>(opcionesEnMemoria());
        prefs = std::make_unique<qx::PreferenciasMemoria>();
        empresa = crearEmpresaDePrueba(*backend, "ana@taller.es", "secreto123", "Taller Ana");
        // The mode is stored before the app is constructed, so the app never runs against the
        // row's earlier value.
        qx::Json cfg{{"modo_app", "qxtaller"}};
        esperar(backend->update(qx::Query("config").eq("empresa_id", empresa.empresaId), cfg));
        qx::AjustesArranque ajustes;
        ajustes.webApp = webApp;
        ajustes.webChat = QStringLiteral("https://chat.ejemplo.es");
        app = std::make_unique<qx::QuexalApp>(*backend, *prefs, ajustes);
        qx::Sesion &s = app->sesion();
        s.authState = qx::UsuarioSesion{empresa.usuarioId, "ana@taller.es"};
        qx::QXUser ana;
        ana.id = empresa.usuarioId;
        ana.empresaId = empresa.empresaId;
        ana.nombre = "Ana";
        ana.rol = qx::UserRole::admin;
        s.currentUser = ana;
        qx::Dispositivo d;
        d.id = "d1";
        d.empresaId = empresa.empresaId;
        s.dispositivoActual = d;
        s.dispositivoAtendido = true;
        s.dispositivoCargado = true;
        s.usuarioActivo = ana;
        // The hook captures `this`, so the fixture must stay at the address where it was built. It
        // answers true for each link, so callers see the opening succeed.
        qx::taller::ganchosTaller(s).abrirEnlace = [this](QUrl u) -> QCoro::Task<bool> {
            enlaces.push_back(u);
            co_return true;
        };
        conTelefono = cliente("Lucía Gómez", "600 12 34 56");
        sinTelefono = cliente("Bar Central", "");
        app->ventana().resize(1100, 700);
        app->ventana().show();
    }
    ~EntornoTaller() {
        // The app goes first, while the backend and `enlaces`, which its link hook writes to,
        // still exist.
        app.reset();
        backend.reset();
    }

    std::string cliente(const std::string &nombre, const std::string &telefono) {
        const std::string id = qx::nuevoUuid();
        qx::Json f{{"id", id}, {"empresa_id", empresa.empresaId}, {"nombre", nombre}};
        f["activo"] = true;
        f["es_proveedor"] = false;
        // An empty phone is stored as an empty string, not left out of the row; `sinTelefono` is
        // made this way.
        f["telefono1"] = telefono;
        esperar(backend->insert("clientes", f));
        return id;
    }
    qx::Json filas(const char *tabla) {
        return esperar(backend->select(qx::Query(tabla).eq("empresa_id", empresa.empresaId)));
    }
    QWidget *pagina() const { return app->router().paginaActual(); }
};

}  // namespace qxtest

#pragma once
// The customer's tracking page through the real composition, nobody signed in:
// QuexalApp on an embedded backend with one workshop company and its repairs, the
// photos of a repair in the backend's storage (one of them missing), and the web
// address of the tracking links.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "features/taller/seguimiento_reparacion_screen.h"
#include "shared/services/alta_empresa.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

namespace qxtest {

struct EntornoSeguimiento {
    std::unique_ptr<qx::SqliteBackend> backend;
    std::unique_ptr<qx::PreferenciasMemoria> prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;

    explicit EntornoSeguimiento(QSize ventana = QSize(1100, 700)) {
        backend = std::make_unique<qx::SqliteBackend>(opcionesEnMemoria());
        prefs = std::make_unique<qx::PreferenciasMemoria>();
        empresa = crearEmpresaDePrueba(*backend, "ana@taller.es", "secreto123", "Taller Ana");
        qx::AjustesArranque ajustes;
        ajustes.webApp = QStringLiteral("https://seguimiento.taller.example");
        app = std::make_unique<qx::QuexalApp>(*backend, *prefs, ajustes);
        app->ventana().resize(ventana);
        app->ventana().show();
    }
    ~EntornoSeguimiento() {
        app.reset();
        backend.reset();
    }

    // A photo of the repair uploaded to the storage; its address.
    std::string foto(const std::string &nombre, QColor color) {
        QImage img(160, 120, QImage::Format_RGB32);
        img.fill(color);
        QPainter p(&img);
        p.fillRect(QRect(40, 30, 80, 60), Qt::white);
        p.end();
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
        const std::string ruta = empresa.empresaId + "/fotos/" + nombre;
        esperar(backend->upload("reparaciones", ruta, bytes, "image/png"));
        return backend->publicUrl("reparaciones", ruta);
    }

    // Inserts a repair of the company with `cambios` over a full row; its id.
    std::string reparacion(const qx::Json &cambios) {
        qx::Json f{{"id", qx::nuevoUuid()},
                   {"empresa_id", empresa.empresaId},
                   {"cliente_nombre", "Lucía Gómez"},
                   {"cliente_telefono", "600 12 34 56"},
                   {"dispositivo_tipo", "Móvil"},
                   {"marca", "Zentra"},
                   {"modelo", "K2 Pro"},
                   {"numero_serie", "356789012345678"},
                   {"descripcion", "Pantalla rota tras una caída"},
                   {"estado", "pendienteAceptacion"},
                   {"fecha_entrada", "2026-03-05T10:20:00.000"},
                   {"fecha_estimada", "2026-03-12"},
                   {"numero_reparacion", "R-0012"},
                   {"presupuesto", 89.9},
                   {"notas", "interna"}};
        for (const auto &[k, v] : cambios.items()) f[k] = v;
        esperar(backend->insert("reparaciones", f));
        return f.at("id").get<std::string>();
    }

    qx::SeguimientoReparacionScreen *abrir(const std::string &id) {
        app->router().go(QStringLiteral("/r/") + QString::fromStdString(id));
        return qobject_cast<qx::SeguimientoReparacionScreen *>(app->router().paginaActual());
    }
    std::string estado(const std::string &id) {
        return esperar(backend->select(qx::Query("reparaciones", "estado").eq("id", id)))
            .at(0)
            .at("estado")
            .get<std::string>();
    }
};

}  // namespace qxtest

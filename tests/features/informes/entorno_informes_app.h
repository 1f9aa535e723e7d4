#pragma once
// The sales-history screens through the root app on the embedded backend: one company
// (its administrator signed in and picked), a ticket printer named "Ticketera" and the
// recording printers, print dialog, sharing and save dialog of the printing tests, and a
// recording closing printer.

#include "../../shared/printing/apoyo_impresion.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "sesion/entorno_impresion.h"
#include "shared/printing/cierre_printer.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/entorno_app.h"
#include "support/soporte.h"

#include <QDialog>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace qxtest {

class CierresGrabados : public qx::CierrePrinter {
public:
    std::vector<qx::CierreCaja> impresos;
    bool fallar = false;
    QCoro::Task<void> imprimir(qx::CierreCaja cierre, qx::TenantConfig) override {
        impresos.push_back(cierre);
        if (fallar) throw std::runtime_error("Impresora desconectada");
        co_return;
    }
};

struct EntornoInformesApp {
    std::unique_ptr<BackendConPausas> backend;
    qx::PreferenciasMemoria prefs;
    std::unique_ptr<qx::QuexalApp> app;
    qx::EmpresaCreada empresa;
    std::shared_ptr<impresion::ImpresorasGrabadas> impresoras =
        std::make_shared<impresion::ImpresorasGrabadas>();
    std::shared_ptr<impresion::DialogoGrabado> dialogo =
        std::make_shared<impresion::DialogoGrabado>();
    std::shared_ptr<impresion::CompartirGrabado> compartir =
        std::make_shared<impresion::CompartirGrabado>();
    std::shared_ptr<CierresGrabados> cierres = std::make_shared<CierresGrabados>();
    std::shared_ptr<qx::CierrePrinter> cierresAntes;

    explicit EntornoInformesApp(qx::AjustesArranque ajustes = {}) {
        auto e = std::make_shared<qx::EntornoImpresion>();
        e->impresoras = impresoras;
        e->dialogo = dialogo;
        e->compartir = compartir;
        e->guardarComo = [](QWidget *, QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        impresoras->instaladas = {{QStringLiteral("Ticketera"), true}};
        cierresAntes = qx::CierrePrinter::establecer(cierres);

        backend = std::make_unique<BackendConPausas>(opcionesEnMemoria());
        empresa = qx::crearEmpresa(*backend, "ana@bar.es", "secreto123", "Bar Ana");
        app = std::make_unique<qx::QuexalApp>(*backend, prefs, std::move(ajustes),
                                              qx::FabricasServicios{}, QString(), std::move(e));
        qx::Sesion &s = app->sesion();
        qx::QXUser admin;
        admin.id = empresa.usuarioId;
        admin.empresaId = empresa.empresaId;
        admin.nombre = "Ana";
        admin.email = "ana@bar.es";
        admin.rol = qx::UserRole::admin;
        s.authState = qx::UsuarioSesion{empresa.usuarioId, "ana@bar.es"};
        s.currentUser = admin;
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.cif = "B98765430";
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Ticketera";
        s.tenantConfig = c;
        s.dispositivoCargado = true;
        s.usuarioActivo = admin;
        app->ventana().resize(1100, 760);
        app->ventana().show();
    }
    ~EntornoInformesApp() {
        app.reset();
        backend.reset();
        qx::CierrePrinter::establecer(cierresAntes);
    }

    QWidget *pagina() { return app->router().paginaActual(); }
    template <typename T> T *pantalla() { return qobject_cast<T *>(pagina()); }
    template <typename T> T *dialogoAbierto(const char *nombre) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(nombre))
                if (auto *d = qobject_cast<T *>(w)) return d;
        for (T *d : app->ventana().findChildren<T *>())
            if (d->isVisible() && d->objectName() == QLatin1String(nombre)) return d;
        return nullptr;
    }
};

}  // namespace qxtest

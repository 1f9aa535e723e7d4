#pragma once
// The sales-history screens through the root app: the screen fixture (its administrator
// signed in and picked on a registered device), a ticket printer named "Ticketera" and the
// recording printers, print dialog, sharing and save dialog of the printing tests, and a
// recording closing printer.

#include "../../shared/printing/apoyo_impresion.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "sesion/entorno_impresion.h"
#include "shared/printing/cierre_printer.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/cierres_grabados.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QDialog>
#include <QTest>

#include <memory>
#include <stdexcept>

namespace qxtest {

// Printers and the closing printer recorded; installed before the app starts.
struct GrabacionesInformes {
    std::shared_ptr<impresion::ImpresorasGrabadas> impresoras =
        std::make_shared<impresion::ImpresorasGrabadas>();
    std::shared_ptr<impresion::DialogGrabado> dialogo =
        std::make_shared<impresion::DialogGrabado>();
    std::shared_ptr<impresion::CompartirGrabado> compartir =
        std::make_shared<impresion::CompartirGrabado>();
    std::shared_ptr<CierresGrabados> cierres = std::make_shared<CierresGrabados>();
    std::shared_ptr<qx::CierrePrinter> cierresAntes;

    GrabacionesInformes() {
        impresoras->instaladas = {{QStringLiteral("Ticketera"), true}};
        cierresAntes = qx::CierrePrinter::establecer(cierres);
    }
    ~GrabacionesInformes() { qx::CierrePrinter::establecer(cierresAntes); }

    // The app's printing environment on these recordings; nothing is saved to a file.
    std::shared_ptr<qx::EntornoImpresion> entorno() const {
        auto e = std::make_shared<qx::EntornoImpresion>();
        e->impresoras = impresoras;
        e->dialogo = dialogo;
        e->compartir = compartir;
        e->guardarComo = [](QWidget *, QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        };
        return e;
    }
};

// The recordings go last, after the app that prints on them.
struct EntornoInformesApp : GrabacionesInformes, EntornoPantallaDe<BackendConPausas> {
    // `rutaBase`: the database file (none: a database in memory).
    explicit EntornoInformesApp(qx::AjustesArranque ajustes = {}, std::string rutaBase = {})
        : EntornoPantallaDe<BackendConPausas>(
              opciones(std::move(ajustes), entorno(), std::move(rutaBase))) {
        entrarAdministrador();
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.cif = "B98765430";
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Ticketera";
        sesion().tenantConfig = c;
        mostrar(1100, 760);
    }
    static Opciones opciones(qx::AjustesArranque ajustes,
                             std::shared_ptr<qx::EntornoImpresion> impresion,
                             std::string rutaBase) {
        Opciones o;
        if (!rutaBase.empty()) {
            qx::SqliteBackendOptions b = qxtest::opcionesEnMemoria();
            b.rutaBaseDatos = std::move(rutaBase);
            o.backend = std::make_unique<BackendConPausas>(std::move(b));
        }
        o.ajustes = std::move(ajustes);
        o.impresion = std::move(impresion);
        return o;
    }

    template <typename T> T *pantalla() { return qobject_cast<T *>(pagina()); }
    // A client of the company, stored, for a ticket to be made an invoice for.
    qx::Cliente clienteGuardado() {
        qx::Cliente cliente;
        cliente.id = qx::nuevoUuid();
        cliente.nombre = "Talleres Ruiz";
        cliente.nif = "B12345674";
        esperar(backend->insert("clientes", Json{{"id", cliente.id},
                                                 {"empresa_id", empresa.empresaId},
                                                 {"nombre", cliente.nombre},
                                                 {"nif", *cliente.nif}}));
        return cliente;
    }
    template <typename T> T *dialogoAbierto(const char *nombre) {
        return qxtest::dialogoAbierto<T>(nombre, &app->ventana());
    }
};

}  // namespace qxtest

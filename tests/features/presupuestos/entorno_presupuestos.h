#pragma once
// The budget editor through the real composition: the screen fixture for the company
// "Reformas Sol", its administrator signed in and picked on a registered device; budgets
// and clients written straight into the company; a fault that can be armed to strike
// the budget's saves right after an invoice is stored.

#include "app/quexal_app.h"
#include "core/util/uuid.h"
#include "features/presupuestos/editor_presupuesto_capitulado_screen.h"
#include "sesion/router/rutas.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

#include <memory>

namespace qxtest {

// The embedded backend; once armed, storing an invoice makes the next `fallos` writes of
// budgets fail (every attempt of a verified write is three).
class BackendPresupuestos : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    int falloTrasFactura = 0;
    int escrituras = 0;  // writes of budgets that reached the data
    // A budget is saved by this procedure.
    static constexpr const char *kGuardar = "guardar_presupuesto_capitulado";
    QCoro::Task<qx::Json> rpc(std::string name, qx::Json params) override {
        const bool presupuesto = name == kGuardar;
        qx::Json r = co_await SqliteBackend::rpc(std::move(name), std::move(params));
        if (presupuesto) ++escrituras;
        co_return r;
    }
    QCoro::Task<qx::Json> upsert(std::string table, qx::Json rows,
                                 qx::UpsertOptions options) override {
        const bool factura = table == "documentos";
        qx::Json r = co_await SqliteBackend::upsert(std::move(table), std::move(rows), options);
        if (factura && falloTrasFactura > 0) {
            fallos().fallarSiguientes(kGuardar, falloTrasFactura);
            falloTrasFactura = 0;
        }
        co_return r;
    }
};

struct EntornoPresupuestos : EntornoPantallaDe<BackendPresupuestos> {
    EntornoPresupuestos() : EntornoPresupuestos(deEmpresa("obras@reformas.es", "Reformas Sol")) {}
    explicit EntornoPresupuestos(Opciones o)
        : EntornoPantallaDe<BackendPresupuestos>(std::move(o)) {
        entrarAdministrador();
        mostrar(1024, 680);
    }
    // A device on the database file `archivo`: of the company `empresa`, or the first one,
    // which registers "Reformas Sol" there.
    static Opciones enArchivo(const QString &archivo,
                              std::optional<qx::EmpresaCreada> empresa = std::nullopt) {
        qx::SqliteBackendOptions o = opcionesEnMemoria();
        o.rutaBaseDatos = archivo.toStdString();
        Opciones r = conBackend(o);
        r.email = "obras@reformas.es";
        r.nombreEmpresa = "Reformas Sol";
        r.empresa = std::move(empresa);
        return r;
    }

    qx::PresupuestoCapituladoRepository repo() {
        return qx::PresupuestoCapituladoRepository(*backend, empresa.empresaId);
    }
    // A new stored budget, with `cambiar` applied before it is saved again.
    template <typename F> qx::PresupuestoCapitulado presupuesto(F cambiar) {
        qx::PresupuestoCapituladoRepository r = repo();
        qx::PresupuestoCapitulado p = esperar(r.crear());
        cambiar(p);
        esperar(r.guardar(p));
        return p;
    }
    qx::PresupuestoCapitulado presupuesto() {
        return presupuesto([](qx::PresupuestoCapitulado &) {});
    }
    qx::PresupuestoCapitulado leido(const std::string &id) {
        qx::PresupuestoCapituladoRepository r = repo();
        return *esperar(r.cargar(id));
    }
    qx::Json fila(const std::string &id) {
        const qx::Json f =
            esperar(backend->select(qx::Query("presupuestos_capitulados").eq("id", id)));
        return f.empty() ? qx::Json() : f.at(0);
    }
    qx::Json documentos() {
        return esperar(
            backend->select(qx::Query("documentos").eq("empresa_id", empresa.empresaId)));
    }
    std::string cliente(const std::string &nombre) {
        const std::string id = qx::nuevoUuid();
        qx::Json f{{"id", id}, {"empresa_id", empresa.empresaId}, {"nombre", nombre}};
        f["activo"] = true;
        f["es_proveedor"] = false;
        esperar(backend->insert("clientes", f));
        return id;
    }

    // Opens the editor of `id` as the list does (pushed over the list) and waits for it.
    qx::EditorPresupuestoCapituladoScreen *abrir(const std::string &id, bool cargado = true) {
        app->router().go(QString(qx::rutas::kGestionPresupuestosCapitulados));
        app->router().push(QStringLiteral("/gestion/presupuestos-capitulados/") +
                           QString::fromStdString(id));
        auto *ed = qobject_cast<qx::EditorPresupuestoCapituladoScreen *>(pagina());
        if (ed && cargado)
            [&] {
                QTRY_VERIFY(ed->controlador().carga() ==
                            qx::EditorPresupuestoControlador::Carga::lista);
            }();
        return ed;
    }
};

}  // namespace qxtest

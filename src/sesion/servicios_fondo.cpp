#include "sesion/servicios_fondo.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "shared/procesos/comanda_listener.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/procesos/taller_listener.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/repositories/ticket_repository.h"

#include "shared/services/log_service.h"
#include "shared/services/verifactu/verifactu_service.h"
#include <QDebug>

namespace qx {

namespace {
// Stops a listener and lets it go once it has stopped.
QCoro::Task<void> detenerYSoltar(std::unique_ptr<ListenerImpresion> l) {
    if (!l) co_return;
    try {
        co_await l->detener();
    } catch (...) {
    }
}
// One retry pass; the backend outlives the program's services. Tickets left without
// their VeriFactu record (a crash after the charge, a busy chain) get it first, so the
// submission below sends them too.
QCoro::Task<void> pasadaVerifactu(Backend *backend, std::string empresaId,
                                  DireccionesAeat direcciones,
                                  std::shared_ptr<TransporteVerifactu> transporte) {
    try {
        TicketRepository tickets(*backend, empresaId);
        co_await tickets.completarPendientes();
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudieron revisar los tickets sin registro:" << QString::fromUtf8(e.what());
    }
    VerifactuEnvioService servicio(*backend, std::move(empresaId), std::move(direcciones),
                                   std::move(transporte));
    co_await servicio.procesarPendientes();
}
// The recovery pass of work a crash left half-way: rectifications that claimed their
// ticket and did not finish, workshop records linked to an invoice never created, and
// imports whose counters were not raised.
QCoro::Task<void> pasadaRecuperacion(Backend *backend, std::string empresaId) {
    try {
        HistorialTicketsRepository historial(*backend, empresaId);
        co_await historial.completarRectificaciones();
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudieron revisar las rectificaciones:" << QString::fromUtf8(e.what());
    }
    try {
        co_await ProcesoFacturaTaller::recuperarPendientes(
            TallerRepository(*backend, empresaId), DocumentoRepository(*backend, empresaId));
    } catch (const std::exception &e) {
        qCWarning(lcTaller).noquote()
            << "No se pudieron revisar las facturas del taller:" << QString::fromUtf8(e.what());
    }
    // Counters of an import stopped between its rows and their raise (one small read
    // when none is pending).
    const Repositorios repos(*backend);
    co_await ProcesoImportacion(repos, empresaId).recuperarContadores();
}
// The kitchen listener behind the services' interface.
class ListenerComanda final : public ListenerImpresion {
public:
    explicit ListenerComanda(std::unique_ptr<ComandaListener> l) : l_(std::move(l)) {}
    void iniciar() override { l_->iniciar(); }
    QCoro::Task<void> detener() override { co_await l_->detener(); }
    const QProperty<QStringList> *avisos() const override { return &l_->avisos; }

private:
    std::unique_ptr<ComandaListener> l_;
};
// The workshop listener behind the services' interface.
class ListenerTaller final : public ListenerImpresion {
public:
    explicit ListenerTaller(std::unique_ptr<TallerListener> l) : l_(std::move(l)) {}
    void iniciar() override { l_->iniciar(); }
    QCoro::Task<void> detener() override { co_await l_->detener(); }
    const QProperty<QStringList> *avisos() const override { return &l_->avisos; }

private:
    std::unique_ptr<TallerListener> l_;
};
}  // namespace

DireccionesAeat direccionesAeat(const AjustesArranque &ajustes) {
    return DireccionesAeat{ajustes.aeatPreproduccion.toStdString(),
                           ajustes.aeatProduccion.toStdString()};
}

FabricasServicios fabricasDelPrograma(Backend &backend, DireccionesAeat direcciones,
                                      std::shared_ptr<TransporteVerifactu> transporte,
                                      std::shared_ptr<EntornoImpresion> impresion) {
    FabricasServicios f;
    if (!transporte) transporte = std::make_shared<TransporteMtls>();
    f.procesarPendientes = [&backend, direcciones, transporte](std::string empresaId) {
        return pasadaVerifactu(&backend, std::move(empresaId), direcciones, transporte);
    };
    f.recuperar = [&backend](std::string empresaId) {
        return pasadaRecuperacion(&backend, std::move(empresaId));
    };
    f.verifactuActivo = [&backend](std::string empresaId) -> QCoro::Task<bool> {
        VerifactuService servicio(backend, std::move(empresaId));
        const std::optional<SifConfig> config = co_await servicio.obtenerConfig();
        co_return config && config->verifactuActivo;
    };
    if (!impresion) impresion = std::make_shared<EntornoImpresion>();
    f.comanda = [&backend,
                 impresion](const TenantConfig &config, std::optional<std::string> dispositivo,
                            const std::string &empresa) -> std::unique_ptr<ListenerImpresion> {
        // Read when the listener is made: the program's environment is complete by then.
        impresion->completarConSistema(backend);
        ComandaPrinter::Entorno e;
        e.impresoras = impresion->impresoras;
        e.logos = impresion->logos;
        return std::make_unique<ListenerComanda>(std::make_unique<ComandaListener>(
            backend, std::move(e), config, std::move(dispositivo), empresa));
    };
    f.taller = [&backend,
                impresion](const TenantConfig &config,
                           const std::string &empresa) -> std::unique_ptr<ListenerImpresion> {
        impresion->completarConSistema(backend);
        TallerTicketPrinter::Entorno e;
        e.impresoras = impresion->impresoras;
        e.compartir = impresion->compartir;
        e.logos = impresion->logos;
        return std::make_unique<ListenerTaller>(
            std::make_unique<TallerListener>(backend, std::move(e), config, empresa));
    };
    return f;
}

ServiciosFondo::ServiciosFondo(Sesion &sesion, FabricasServicios fabricas, QObject *parent)
    : QObject(parent), sesion_(sesion), fabricas_(std::move(fabricas)) {
    empresaSub_ = sesion_.empresaId.addNotifier([this] { alCambiarEmpresa(); });
    auto listeners = [this] {
        if (observando_) construirListeners();
    };
    configSub_ = sesion_.tenantConfig.addNotifier(listeners);
    dispSub_ = sesion_.dispositivoActual.addNotifier(listeners);
    modoSub_ = sesion_.impresoraLocalModo.addNotifier(listeners);
}

ServiciosFondo::~ServiciosFondo() {
    pararVerifactu();
    pararListeners();
}

void ServiciosFondo::observar() {
    if (observando_) return;
    observando_ = true;
    lanzarRecuperacion();
    construirVerifactu();
    construirListeners();
}

void ServiciosFondo::alCambiarEmpresa() {
    if (!observando_) return;
    if (sesion_.empresaId.value().empty()) {
        pararVerifactu();
        pararListeners();
        observando_ = false;
        return;
    }
    lanzarRecuperacion();
    construirVerifactu();
    construirListeners();
}

void ServiciosFondo::pararVerifactu() {
    if (verifactuParado_) *verifactuParado_ = true;
    verifactuParado_.reset();
    if (temporizador_) {
        temporizador_->stop();
        temporizador_->deleteLater();
    }
    temporizador_ = nullptr;
}

void ServiciosFondo::lanzarRecuperacion() {
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty() || !fabricas_.recuperar) return;
    sinEsperar(fabricas_.recuperar(empresa));
}

void ServiciosFondo::lanzarProceso(const std::string &empresaId) {
    if (!fabricas_.procesarPendientes) return;
    auto proceso = [](std::function<QCoro::Task<void>(std::string)> f,
                      std::string id) -> QCoro::Task<void> {
        try {
            co_await f(std::move(id));
        } catch (...) {
        }
    };
    sinEsperar(proceso(fabricas_.procesarPendientes, empresaId));
}

void ServiciosFondo::construirVerifactu() {
    pararVerifactu();
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty() || !fabricas_.verifactuActivo) return;
    auto parado = std::make_shared<bool>(false);
    verifactuParado_ = parado;
    QPointer<ServiciosFondo> yo(this);
    auto arrancar = [](QPointer<ServiciosFondo> yo, std::shared_ptr<bool> parado,
                       std::function<QCoro::Task<bool>(std::string)> activo,
                       std::string empresa) -> QCoro::Task<void> {
        bool esActivo = false;
        try {
            esActivo = co_await activo(empresa);
        } catch (...) {
            esActivo = false;
        }
        if (!yo || *parado || !esActivo) co_return;
        yo->lanzarProceso(empresa);
        auto *t = new QTimer(yo);
        t->setObjectName(QStringLiteral("reintentosVerifactu"));
        t->setInterval(kIntervaloVerifactuMs);
        QObject::connect(t, &QTimer::timeout, yo,
                         [yo = yo.data(), empresa] { yo->lanzarProceso(empresa); });
        t->start();
        yo->temporizador_ = t;
    };
    sinEsperar(arrancar(yo, parado, fabricas_.verifactuActivo, empresa));
}

void ServiciosFondo::pararListeners() {
    avisosComanda = QStringList();  // also drops the binding to the listener going away
    avisosTaller = QStringList();
    sinEsperar(detenerYSoltar(std::move(comanda_)));
    sinEsperar(detenerYSoltar(std::move(taller_)));
}

void ServiciosFondo::construirListeners() {
    pararListeners();
    const auto modo = sesion_.impresoraLocalModo.value();
    if (!modo || *modo != "local") return;
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) return;
    const TenantConfig config = sesion_.tenantConfig.value();
    if (fabricas_.comanda) {
        const auto &d = sesion_.dispositivoActual.value();
        std::optional<std::string> dispositivo = d ? std::optional(d->id) : std::nullopt;
        comanda_ = fabricas_.comanda(config, dispositivo, empresa);
        if (comanda_) {
            if (const QProperty<QStringList> *a = comanda_->avisos())
                avisosComanda.setBinding([a] { return a->value(); });
            comanda_->iniciar();
        }
    }
    if (fabricas_.taller && config.modoApp == "qxtaller") {
        taller_ = fabricas_.taller(config, empresa);
        if (taller_) {
            if (const QProperty<QStringList> *a = taller_->avisos())
                avisosTaller.setBinding([a] { return a->value(); });
            taller_->iniciar();
        }
    }
}

}  // namespace qx

/*
 * Builds the set of closures through which the session's background services reach the program's
 * processes and print stations. Each closure refers to `backend` without owning it, so the backend
 * must outlive the returned factories, while the transport and the printing environment are shared
 * and live as long as a closure holds them. Nothing runs while the set is being built: the work
 * starts when a closure is called.
 */
#include "app/fabricas_programa.h"

#include "app/impresion_sistema.h"
#include "shared/procesos/comanda_listener.h"
#include "shared/procesos/proceso_recuperacion.h"
#include "shared/procesos/taller_listener.h"
#include "shared/services/verifactu/verifactu_service.h"

namespace qx {

namespace {
// A print-station listener of the processes (kitchen or workshop) behind the services'
// interface.
template <class Listener> class ListenerEstacion final : public ListenerImpresion {
public:
    explicit ListenerEstacion(std::unique_ptr<Listener> l) : l_(std::move(l)) {}
    void iniciar() override { l_->iniciar(); }
    // The adapter owns the listener being stopped, so it must stay alive until this task finishes.
    QCoro::Task<void> detener() override { co_await l_->detener(); }
    // Points into the wrapped listener, so the pointer is valid only as long as this adapter.
    const QProperty<QStringList> *avisos() const override { return &l_->avisos; }

private:
    std::unique_ptr<Listener> l_;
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
    // Made once here and captured, so successive retries reuse one transport.
    if (!transporte) transporte = std::make_shared<TransporteMtls>();
    f.procesarPendientes = [&backend, direcciones, transporte](std::string empresaId) {
        return ProcesoRecuperacion::pasadaVerifactu(&backend, std::move(empresaId), direcciones,
                                                    transporte);
    };
    f.recuperar = [&backend](std::string empresaId) {
        return ProcesoRecuperacion::pasada(&backend, std::move(empresaId));
    };
    // Answers false also when the company has no stored setup. The captured backend is used only
    // before the first wait: a coroutine lambda does not keep its captures alive, so code after
    // the wait must rely on locals.
    f.verifactuActivo = [&backend](std::string empresaId) -> QCoro::Task<bool> {
        VerifactuService servicio(backend, std::move(empresaId));
        const std::optional<SifConfig> config = co_await servicio.obtenerConfig();
        co_return config && config->verifactuActivo;
    };
    // Both listener factories capture this same object, so what one of them completes the other
    // finds already filled in.
    if (!impresion) impresion = std::make_shared<EntornoImpresion>();
    f.comanda = [&backend,
                 impresion](const TenantConfig &config, std::optional<std::string> dispositivo,
                            const std::string &empresa) -> std::unique_ptr<ListenerImpresion> {
        // Read when the listener is made: the program's environment is complete by then.
        completarConSistema(*impresion, backend);
        // Copies the shared pointers, so the listener keeps these printers and logos even if the
        // environment is given others later.
        ComandaPrinter::Entorno e;
        e.impresoras = impresion->impresoras;
        e.logos = impresion->logos;
        return std::make_unique<ListenerEstacion<ComandaListener>>(
            std::make_unique<ComandaListener>(backend, std::move(e), config, std::move(dispositivo),
                                              empresa));
    };
    f.taller = [&backend,
                impresion](const TenantConfig &config,
                           const std::string &empresa) -> std::unique_ptr<ListenerImpresion> {
        // Repeating this after the kitchen factory changes nothing, since only empty facilities
        // are filled.
        completarConSistema(*impresion, backend);
        TallerTicketPrinter::Entorno e;
        e.impresoras = impresion->impresoras;
        e.compartir = impresion->compartir;
        e.logos = impresion->logos;
        return std::make_unique<ListenerEstacion<TallerListener>>(
            std::make_unique<TallerListener>(backend, std::move(e), config, empresa));
    };
    return f;
}

}  // namespace qx

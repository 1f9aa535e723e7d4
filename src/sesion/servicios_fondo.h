#pragma once
// The three background services of a signed-in company: the hourly VeriFactu retry,
// the kitchen print-station listener and the workshop print-station listener. The home
// screen starts them by watching them (observar); from then on they follow the session:
//
//   VeriFactu retry   per company: reads the company's VeriFactu setup once; when it is
//                     active, processes the pending records at once and then every
//                     3600 s.
//   kitchen listener  only on a print-station device (printer mode "local"), made with
//                     the settings, this device's row id and the company.
//   workshop listener likewise, without the device, and only in workshop mode
//                     (modoApp "qxtaller").
//
// A change of the company stops all three; a change of the settings, the device row or
// the printer mode stops the listeners; each is then built again for the new state.
// When the company becomes "" (sign-out) nothing runs until the home screen watches
// them again. The services themselves are given as factories: the program's own come
// from fabricasDelPrograma, tests give their own.

#include "core/backend/backend.h"
#include "core/platform/ajustes_arranque.h"
#include "sesion/entorno_impresion.h"
#include "sesion/sesion.h"
#include "shared/services/verifactu/verifactu_envio_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QProperty>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qx {

// A print-station listener. iniciar returns at once; neither call raises.
class ListenerImpresion {
public:
    virtual ~ListenerImpresion() = default;
    virtual void iniciar() = 0;
    virtual QCoro::Task<void> detener() = 0;
    // What the station has to tell the user (jobs that do not print), or null.
    virtual const QProperty<QStringList> *avisos() const { return nullptr; }
};

struct FabricasServicios {
    // ComandaListener(settings, this device's row id or none, company id).
    std::function<std::unique_ptr<ListenerImpresion>(
        const TenantConfig &, std::optional<std::string>, const std::string &)>
        comanda;
    // TallerListener(settings, company id).
    std::function<std::unique_ptr<ListenerImpresion>(const TenantConfig &, const std::string &)>
        taller;
    // The recovery pass of the company's work a crash left half-way (rectifications,
    // workshop invoice links), run when a company is signed in; never raises.
    std::function<QCoro::Task<void>(std::string empresaId)> recuperar;
    // The company's VeriFactu setup is there and active (never raises: false on failure).
    std::function<QCoro::Task<bool>(std::string empresaId)> verifactuActivo;
    // Submits the company's pending records; its failures are ignored.
    std::function<QCoro::Task<void>(std::string empresaId)> procesarPendientes;
};

// The program's own factories, on `backend`. Only the services that exist are wired:
// the VeriFactu retry reads the company's setup (VerifactuService::obtenerConfig) and
// runs VerifactuEnvioService::procesarPendientes against the agency at `direcciones`
// through `transporte` (mutual TLS with the platform's roots when none is given). The
// kitchen listener and the workshop listener print on the printers of `impresion` with
// its logos (the system's own where it has none; no print dialog: nobody is there to
// answer one); the workshop listener also shares a ticket whose printer type is "pdf".
FabricasServicios fabricasDelPrograma(Backend &backend, DireccionesAeat direcciones = {},
                                      std::shared_ptr<TransporteVerifactu> transporte = nullptr,
                                      std::shared_ptr<EntornoImpresion> impresion = nullptr);

// The agency's addresses of the start-up settings.
DireccionesAeat direccionesAeat(const AjustesArranque &ajustes);

class ServiciosFondo : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervaloVerifactuMs = 3600 * 1000;

    ServiciosFondo(Sesion &sesion, FabricasServicios fabricas, QObject *parent = nullptr);
    ~ServiciosFondo() override;

    // The home screen watches the services: they start now for the current state.
    void observar();
    bool observando() const { return observando_; }

    ListenerImpresion *comanda() const { return comanda_.get(); }
    // The kitchen listener's notices while one runs; empty otherwise.
    QProperty<QStringList> avisosComanda;
    ListenerImpresion *taller() const { return taller_.get(); }
    // The workshop listener's notices (offline, tickets that do not print); empty
    // otherwise.
    QProperty<QStringList> avisosTaller;
    // The hourly timer of the VeriFactu retry, null while none runs.
    QTimer *temporizadorVerifactu() const { return temporizador_.data(); }

private:
    void lanzarRecuperacion();
    void construirVerifactu();
    void pararVerifactu();
    void construirListeners();
    void pararListeners();
    void alCambiarEmpresa();
    void lanzarProceso(const std::string &empresaId);

    Sesion &sesion_;
    FabricasServicios fabricas_;
    bool observando_ = false;
    std::shared_ptr<bool> verifactuParado_;
    QPointer<QTimer> temporizador_;
    std::unique_ptr<ListenerImpresion> comanda_;
    std::unique_ptr<ListenerImpresion> taller_;
    QPropertyNotifier empresaSub_, configSub_, dispSub_, modoSub_;
};

}  // namespace qx

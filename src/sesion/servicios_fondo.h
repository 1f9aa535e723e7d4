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
// from the composition (fabricasDelPrograma in app), tests give their own.

#include "sesion/sesion.h"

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

/*
 * Runs the background work of the signed-in company and rebuilds it as the session changes.
 * Nothing runs until observar() is called; after that the property notifiers made in the
 * constructor drive everything, and an empty company id switches it off again. Each build step
 * first stops what the previous one left, so it can be repeated at will. Asynchronous work is
 * started without waiting, so it must own what it uses and check, once it resumes, whether it is
 * still wanted.
 */
#include "sesion/servicios_fondo.h"

#include "core/util/tareas.h"

namespace qx {

namespace {
// Stops a listener and lets it go once it has stopped.
QCoro::Task<void> detenerYSoltar(std::unique_ptr<ListenerImpresion> l) {
    // The coroutine owns the listener through its by-value parameter, so the object outlives the
    // member it came from until detener() ends. A failure while stopping is dropped, and the
    // listener is released all the same.
    if (!l) co_return;
    try {
        co_await l->detener();
    } catch (...) {
    }
}
}  // namespace

ServiciosFondo::ServiciosFondo(Sesion &sesion, FabricasServicios fabricas, QObject *parent)
    : QObject(parent), sesion_(sesion), fabricas_(std::move(fabricas)) {
    empresaSub_ = sesion_.empresaId.addNotifier([this] { alCambiarEmpresa(); });
    auto listeners = [this] {
        if (observando_) construirListeners();
    };
    // These three rebuild the listeners alone; the VeriFactu retry depends on the company and is
    // left running.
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
    // Set even when there is no company yet: the three steps below then do nothing, and the next
    // company change starts them.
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
        // After a sign-out the next company does not start anything by itself; observar() has to
        // be called again. A direct change from one company to another keeps the flag and rebuilds
        // everything.
        observando_ = false;
        return;
    }
    lanzarRecuperacion();
    construirVerifactu();
    construirListeners();
}

void ServiciosFondo::pararVerifactu() {
    // Tells a setup check still in flight that its answer is no longer wanted. Each build has its
    // own flag, so stopping company A's check does not touch the one made for B.
    if (verifactuParado_) *verifactuParado_ = true;
    verifactuParado_.reset();
    if (temporizador_) {
        temporizador_->stop();
        // Deletion is left to the event loop, so the timer may be stopped even from its own
        // timeout.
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
    // The lambda captures nothing and takes copies, because it is gone when this method returns
    // while the coroutine may still be suspended.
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
        // The wait may have outlasted this object or this company, so both are checked before any
        // member is used.
        if (!yo || *parado || !esActivo) co_return;
        // The first pass runs now, since the timer first fires a whole interval later.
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
    // The notices must let go of the listeners before these are handed over, as their bindings
    // read through a raw pointer into them.
    avisosComanda = QStringList();  // also drops the binding to the listener going away
    avisosTaller = QStringList();
    sinEsperar(detenerYSoltar(std::move(comanda_)));
    sinEsperar(detenerYSoltar(std::move(taller_)));
}

void ServiciosFondo::construirListeners() {
    // Leaves both members null, so the assignments below do not destroy a listener that is still
    // running.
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
            // Bound before iniciar(), so notices raised while starting are seen.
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

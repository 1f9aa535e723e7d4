/*
 * Keeps saves in order by numbering states: poner() gives each one the next number, intentar()
 * carries the newest and raises guardada_, and work is pending while guardada_ is below version_.
 * Both timers lead to lanzar(), which starts an attempt only when none runs. The object can be
 * deleted while a coroutine waits or a signal is delivered, so a QPointer is checked before
 * members are touched again. Counters and flags have no lock: calls belong on the object's own
 * thread.
 */
#include "shared/procesos/guardado_presupuesto.h"

#include "core/util/hilo_de_trabajo.h"
#include "core/util/tareas.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QPointer>

namespace qx {

namespace {

// The constructor and para() must build the name the same way, as it is the only key by which a
// living saver is found.
QString nombreObjeto(const std::string &id) {
    return QStringLiteral("guardadoPresupuesto_") + QString::fromStdString(id);
}

// Items from which a state is let go on a thread of its own: freeing a budget of
// thousands of items takes milliseconds.
constexpr std::size_t kPartidasEnElHilo = 2000;

}  // namespace

GuardadoPresupuesto *GuardadoPresupuesto::para(QObject *dueno, PresupuestoCapituladoRepository repo,
                                               const std::string &id) {
    if (dueno) {
        const auto vivos = dueno->findChildren<GuardadoPresupuesto *>(nombreObjeto(id),
                                                                      Qt::FindDirectChildrenOnly);
        for (GuardadoPresupuesto *g : vivos) {
            // One that has stored everything and is leaving is not taken again.
            if (g->suelto_ && g->guardada_ >= g->version_ && !g->corriendo_) continue;
            // Clearing the flag keeps quizaTerminar() from deleting a saver that is in use again.
            // The `repo` passed in is not used in this case: the saver keeps its own.
            g->suelto_ = false;
            return g;
        }
    }
    return new GuardadoPresupuesto(std::move(repo), id, dueno);
}

GuardadoPresupuesto::GuardadoPresupuesto(PresupuestoCapituladoRepository repo, std::string id,
                                         QObject *parent)
    : QObject(parent), repo_(std::move(repo)), id_(std::move(id)) {
    setObjectName(nombreObjeto(id_));
    cambios_.setSingleShot(true);
    cambios_.setTimerType(Qt::PreciseTimer);
    cambios_.setInterval(kEsperaCambios);
    reintento_.setSingleShot(true);
    reintento_.setInterval(kEsperaReintento);
    connect(&cambios_, &QTimer::timeout, this, &GuardadoPresupuesto::lanzar);
    connect(&reintento_, &QTimer::timeout, this, &GuardadoPresupuesto::lanzar);
}

// The first state gets number 1, so it counts as pending against the initial guardada_ of 0.
std::uint64_t GuardadoPresupuesto::poner(PresupuestoCapitulado presupuesto) {
    soltarEstado();
    ultimo_ = std::make_shared<const PresupuestoCapitulado>(std::move(presupuesto));
    return ++version_;
}

// Leaves ultimo_ null. A running save may share the state, in which case the last holder frees it.
// 40 chapters of 50 items make 2000 and already go to the other thread.
void GuardadoPresupuesto::soltarEstado() {
    std::shared_ptr<const PresupuestoCapitulado> viejo = std::move(ultimo_);
    if (!viejo) return;
    std::size_t partidas = 0;
    for (const Capitulo &c : viejo->capitulos) partidas += c.partidas.size();
    if (partidas >= kPartidasEnElHilo) sinEsperar(soltarAparte(std::move(viejo)));
}

void GuardadoPresupuesto::cambiar(PresupuestoCapitulado presupuesto) {
    poner(std::move(presupuesto));
    // start() on a running timer begins the wait again: changes at 0, 300 and 700 ms give one save
    // at 1500 ms.
    cambios_.start();
    Q_EMIT estadoCambiado();
}

QCoro::Task<bool> GuardadoPresupuesto::guardarYEsperar(PresupuestoCapitulado presupuesto) {
    QPointer<GuardadoPresupuesto> yo(this);
    const std::uint64_t v = poner(std::move(presupuesto));
    cambios_.stop();
    reintento_.stop();
    Q_EMIT estadoCambiado();
    // The save running carries an older state: wait for it, then this one goes next.
    while (corriendo_) {
        // An attempt that ends with a lower number did not carry this state: with 3 running and
        // `v` 4, the end of 3 only leads to another look at corriendo_.
        const auto [hasta, ok] = co_await qCoro(this, &GuardadoPresupuesto::intentoTerminado);
        if (!yo) co_return false;
        if (hasta >= v) co_return ok;
    }
    if (guardada_ >= v) co_return true;
    const bool ok = co_await intentar();
    if (!yo) co_return false;
    co_return ok &&guardada_ >= v;
}

void GuardadoPresupuesto::vaciar() {
    if (!cambios_.isActive()) return;
    // Stopped even if a save is running and lanzar() starts nothing: intentar() goes on with the
    // newest state at its end only when this timer is idle.
    cambios_.stop();
    lanzar();
}

void GuardadoPresupuesto::reintentar() {
    reintento_.stop();
    lanzar();
}

void GuardadoPresupuesto::soltar() {
    // Set before vaciar(), because lanzar() may reach quizaTerminar(), which does nothing without
    // the flag.
    suelto_ = true;
    vaciar();
    quizaTerminar();
}

GuardadoPresupuesto::Estado GuardadoPresupuesto::estado() const {
    // The order decides: a retry in progress shows as guardando though fallo_ is still set, and a
    // failure hides a newer change that is waiting.
    if (corriendo_) return Estado::guardando;
    if (fallo_) return Estado::fallido;
    if (cambios_.isActive()) return Estado::pendiente;
    return guardada_ >= version_ ? Estado::alDia : Estado::pendiente;
}

std::optional<PresupuestoCapitulado> GuardadoPresupuesto::sinGuardar() const {
    if (guardada_ >= version_ || !ultimo_) return std::nullopt;
    return *ultimo_;
}

void GuardadoPresupuesto::lanzar() {
    if (corriendo_ || guardada_ >= version_ || !ultimo_) {
        quizaTerminar();
        return;
    }
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while captures would die with the temporary lambda.
    sinEsperar([](QPointer<GuardadoPresupuesto> yo) -> QCoro::Task<void> {
        if (yo) co_await yo->intentar();
    }(QPointer<GuardadoPresupuesto>(this)));
}

QCoro::Task<bool> GuardadoPresupuesto::intentar() {
    QPointer<GuardadoPresupuesto> yo(this);
    corriendo_ = true;
    // Number and state are taken together before the first suspension. If state 6 arrives while 5
    // is being saved, only 5 is marked stored and 6 stays pending.
    const std::uint64_t v = version_;
    std::shared_ptr<const PresupuestoCapitulado> estado = ultimo_;
    // Each save is made over the one before it: the version this saver stored last, or
    // the one the first state was read from.
    std::optional<std::string> base = base_ ? base_ : estado->version;
    // A copy in the coroutine's frame, so the call does not depend on a member that goes away if
    // the object is deleted meanwhile.
    PresupuestoCapituladoRepository repo = repo_;
    Q_EMIT estadoCambiado();
    bool ok = true;
    bool desfasado = false;
    QString error;
    std::string guardada;
    try {
        auto guardado = repo.guardar(std::move(estado), std::move(base));
        guardada = co_await std::move(guardado);
    } catch (const PresupuestoDesfasado &e) {
        ok = false;
        desfasado = true;
        error = QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        ok = false;
        error = QString::fromUtf8(e.what());
        qWarning().noquote() << "guardado del presupuesto:" << error;
    }
    if (!yo) co_return ok;
    // Cleared before the signals, so that a coroutine waiting in guardarYEsperar() can start the
    // next attempt from them.
    corriendo_ = false;
    if (desfasado) {
        // Repeating cannot store a copy made over an older budget: the states given are
        // dropped, and whoever shows the budget loads the stored one again.
        guardada_ = version_;
        base_.reset();
        cambios_.stop();
        fallo_ = false;
        error_ = error;
        Q_EMIT intentoTerminado(v, false);
        if (!yo) co_return false;
        Q_EMIT desfasadoDetectado();
        if (!yo) co_return false;
        Q_EMIT estadoCambiado();
        quizaTerminar();
        co_return false;
    }
    if (ok) {
        if (v > guardada_) guardada_ = v;
        base_ = guardada;
        fallo_ = false;
        error_.clear();
    } else {
        fallo_ = true;
        error_ = error;
    }
    Q_EMIT intentoTerminado(v, ok);
    if (!yo) co_return ok;
    Q_EMIT estadoCambiado();
    if (!ok) {
        // corriendo_ is looked at again here and below because a receiver of the signals may have
        // begun another attempt; without it two saves could overlap.
        if (!corriendo_) reintento_.start();
    } else if (guardada_ < version_ && !cambios_.isActive() && !corriendo_) {
        lanzar();
    }
    quizaTerminar();
    co_return ok;
}

void GuardadoPresupuesto::quizaTerminar() {
    // A state whose save failed keeps guardada_ below version_, so a released saver lives on and
    // retries. deleteLater() is needed since callers are still running members of this object.
    if (!suelto_ || corriendo_ || guardada_ < version_) return;
    soltarEstado();
    deleteLater();
}

}  // namespace qx

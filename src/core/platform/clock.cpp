#include "core/platform/clock.h"
#include "core/platform/esperar_salvo_corte.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace qx {

namespace {
SystemClock relojSistema;

// The end of a wait that two things may bring (its time, a cut): the first resumes the
// waiting coroutine at once, in the signal that brought it, so that nothing is left for an
// event loop that may not run again.
struct FinEspera {
    bool llegado = false;
    std::coroutine_handle<> espera;
    void llegar() {
        if (llegado) return;
        llegado = true;
        if (espera) std::exchange(espera, {}).resume();
    }
};
// Awaits a FinEspera through a pointer: g++ 12 copies an awaiter named by a variable, and
// the copy would keep the handle that llegar() looks for.
struct EsperaFin {
    FinEspera *fin;
    bool await_ready() const noexcept { return fin->llegado; }
    void await_suspend(std::coroutine_handle<> h) noexcept { fin->espera = h; }
    void await_resume() const noexcept {}
};
Clock *relojActual = &relojSistema;
}  // namespace

Clock &Clock::actual() { return *relojActual; }

std::chrono::milliseconds Clock::transcurrido() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

Clock::Instalado::Instalado(Clock *clock) : anterior_(relojActual) { relojActual = clock; }
Clock::Instalado::~Instalado() { relojActual = anterior_; }

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

QCoro::Task<void> SystemClock::esperar(std::chrono::milliseconds ms) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<void> SystemClock::esperar(std::chrono::milliseconds ms, CorteEspera *corte) {
    if (!corte) {
        co_await esperar(ms);
        co_return;
    }
    FinEspera fin;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&fin] { fin.llegar(); });
    QObject::connect(corte, &CorteEspera::cortada, &timer, [&fin] { fin.llegar(); });
    QObject::connect(corte, &QObject::destroyed, &timer, [&fin] { fin.llegar(); });
    timer.start(ms);
    co_await EsperaFin{&fin};
}

QCoro::Task<bool> esperarSalvoCorte(std::chrono::milliseconds ms, CorteEspera *corte) {
    // Both are set before the wait resumes: the guard is cleared before the corte's
    // destroyed() is emitted, and this connection runs before the one the wait makes.
    QPointer<CorteEspera> guarda(corte);
    auto cortada = std::make_shared<bool>(false);
    const QMetaObject::Connection aviso =
        QObject::connect(corte, &CorteEspera::cortada, corte, [cortada] { *cortada = true; });
    co_await Clock::actual().esperar(ms, corte);
    if (!guarda) co_return false;
    QObject::disconnect(aviso);
    co_return !*cortada;
}

FakeClock::FakeClock(QDateTime inicio) : ahora_(inicio.toUTC()) {}

QCoro::Task<void> FakeClock::esperar(std::chrono::milliseconds ms) {
    esperas_.push_back(ms);
    avanzar(ms);
    co_return;
}

}  // namespace qx

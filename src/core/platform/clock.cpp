#include "core/platform/clock.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace qx {

namespace {
SystemClock relojSistema;
Clock *relojActual = &relojSistema;
}  // namespace

Clock &Clock::actual() { return *relojActual; }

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

FakeClock::FakeClock(QDateTime inicio) : ahora_(inicio.toUTC()) {}

QCoro::Task<void> FakeClock::esperar(std::chrono::milliseconds ms) {
    esperas_.push_back(ms);
    avanzar(ms);
    co_return;
}

}  // namespace qx

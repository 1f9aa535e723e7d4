#pragma once
// "Now" and waits come from here, so that tests of retries and timers run at once.
// The program uses the system clock; tests install a FakeClock.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

namespace qx {

// Ends waits early: a wait given one returns as soon as cortar() is called or the object is
// destroyed, whichever comes before its time. An object whose background loop waits for
// hours holds one and cuts it when the loop has to end (a new session, its own end), so
// that the loop's frame ends with it instead of waiting on.
class CorteEspera : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void cortar() { Q_EMIT cortada(); }
Q_SIGNALS:
    void cortada();
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // UTC
    // Time gone by since a fixed moment of this process, on a clock that setting the date
    // does not move (the system's steady clock): for waits that someone changing the date
    // must neither shorten nor stretch. Only differences between two readings mean anything.
    virtual std::chrono::milliseconds transcurrido() const;
    // Suspends the caller for `ms` (a real timer, or the fake's advance).
    virtual QCoro::Task<void> esperar(std::chrono::milliseconds ms) = 0;
    // The same wait, ended early by `corte` (see CorteEspera). A clock whose waits end at
    // once needs nothing else.
    virtual QCoro::Task<void> esperar(std::chrono::milliseconds ms, CorteEspera * /*corte*/) {
        return esperar(ms);
    }

    // The process-wide clock (the system clock unless a test installed another).
    static Clock &actual();
    // Installs `clock` until the returned guard is destroyed (tests).
    class Instalado {
    public:
        explicit Instalado(Clock *clock);
        ~Instalado();
        Instalado(const Instalado &) = delete;
        Instalado &operator=(const Instalado &) = delete;

    private:
        Clock *anterior_;
    };
};

class SystemClock : public Clock {
public:
    QDateTime now() const override;
    QCoro::Task<void> esperar(std::chrono::milliseconds ms) override;
    QCoro::Task<void> esperar(std::chrono::milliseconds ms, CorteEspera *corte) override;
};

// A clock that only moves when told to. Every wait returns at once after moving "now"
// forward by its length, and is recorded. avanzar() is time going by (both readings move);
// fijar() is the date being set, as a user may set a computer's clock (transcurrido()
// stays).
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime inicio = QDateTime(QDate(2025, 1, 1), QTime(12, 0), Qt::UTC));
    QDateTime now() const override { return ahora_; }
    std::chrono::milliseconds transcurrido() const override { return transcurrido_; }
    QCoro::Task<void> esperar(std::chrono::milliseconds ms) override;
    using Clock::esperar;
    void avanzar(std::chrono::milliseconds ms) {
        ahora_ = ahora_.addMSecs(ms.count());
        transcurrido_ += ms;
    }
    void fijar(QDateTime t) { ahora_ = t.toUTC(); }
    const std::vector<std::chrono::milliseconds> &esperas() const { return esperas_; }

private:
    QDateTime ahora_;
    std::chrono::milliseconds transcurrido_{0};
    std::vector<std::chrono::milliseconds> esperas_;
};

}  // namespace qx

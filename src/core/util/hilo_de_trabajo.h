#pragma once
// Work run on a thread of its own while the window's thread goes on.
//
// `trabajo` runs on a new thread; what it throws (any exception, std::bad_alloc too) is
// kept in `fallo`. A plain function, not a coroutine: the caller awaits the work in its
// own frame, so nothing the work holds outlives the caller's locals. The caller awaits
// the returned future, which also finishes when the work ends before the caller starts
// waiting (a thread's finished signal sent before anyone listens would be lost). The
// thread is joined when the returned value goes.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

namespace qx {

struct HiloDeTrabajo {
    std::unique_ptr<QThread> hilo;
    QFuture<void> fin;

    HiloDeTrabajo() = default;
    HiloDeTrabajo(HiloDeTrabajo &&) = default;
    ~HiloDeTrabajo() {
        if (hilo) hilo->wait();
    }
};

HiloDeTrabajo arrancarHilo(std::function<void()> trabajo, std::exception_ptr &fallo);

// Lets go of `valor` on a thread of its own: the memory of a large value (a budget of
// thousands of items, its row) takes a while to free. Safe to run without waiting.
template <typename T> QCoro::Task<void> soltarAparte(T valor) {
    std::exception_ptr fallo;
    const auto hilo = arrancarHilo([&valor] { valor = T(); }, fallo);
    co_await hilo.fin;
}

}  // namespace qx

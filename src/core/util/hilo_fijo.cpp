/*
 * Runs queued pieces one by one on a single thread. Callers and the worker share the queue and the
 * end flag under one mutex, and the condition variable wakes the worker.
 */
#include "core/util/hilo_fijo.h"

#include <exception>

namespace qx {

HiloFijo::HiloFijo() : hilo_([this] { correr(); }) {}

HiloFijo::~HiloFijo() {
    {
        std::lock_guard<std::mutex> c(cerrojo_);
        fin_ = true;
    }
    aviso_.notify_one();
    hilo_.join();
    // The pieces never started: their promises, gone unfinished, cancel their futures.
    cola_.clear();
}

QFuture<void> HiloFijo::encargar(std::function<void()> trabajo) {
    Encargo e{std::move(trabajo), std::make_unique<QPromise<void>>()};
    QFuture<void> futuro = e.promesa->future();
    e.promesa->start();
    {
        std::lock_guard<std::mutex> c(cerrojo_);
        cola_.push_back(std::move(e));
    }
    aviso_.notify_one();
    return futuro;
}

void HiloFijo::correr() {
    for (;;) {
        Encargo e;
        {
            std::unique_lock<std::mutex> c(cerrojo_);
            aviso_.wait(c, [this] { return fin_ || !cola_.empty(); });
            // Checked before the queue, so on shutdown waiting pieces are left for the destructor
            // to drop.
            if (fin_) return;
            e = std::move(cola_.front());
            cola_.pop_front();
        }
        // Runs with the mutex released, so new pieces can be queued meanwhile.
        try {
            e.trabajo();
        } catch (...) {
            e.promesa->setException(std::current_exception());
        }
        e.promesa->finish();
    }
}

}  // namespace qx

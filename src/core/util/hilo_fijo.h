#pragma once
// One thread of its own, started with this object and kept while it lives, that runs the
// work handed to it one piece after another, in the order given; the caller awaits each
// piece's future on its own thread, which goes on meanwhile and never waits for the
// thread itself. What a piece throws is set on its future. When this object goes it waits
// for the piece under way (its owner's thread, once, not at each piece); the pieces not
// started are dropped, their futures cancelled. A piece owns what it reads and writes
// (values, shared pointers): the caller may stop awaiting it.

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qx {

class HiloFijo {
public:
    HiloFijo();
    ~HiloFijo();
    HiloFijo(const HiloFijo &) = delete;
    HiloFijo &operator=(const HiloFijo &) = delete;

    QFuture<void> encargar(std::function<void()> trabajo);

private:
    struct Encargo {
        std::function<void()> trabajo;
        std::unique_ptr<QPromise<void>> promesa;
    };
    void correr();

    std::mutex cerrojo_;
    std::condition_variable aviso_;
    std::deque<Encargo> cola_;
    bool fin_ = false;
    std::thread hilo_;  // last: started once the rest is ready
};

}  // namespace qx

#pragma once
// An RPC of the embedded backend that, before it writes, asks the thread that called it
// for a turn of that thread's event loop and waits for it. `vueltas` ends at 1 when the
// turn came (the RPC ran on a thread of its own while the caller's loop went on: a
// screen would have drawn and answered), at 0 when it never came within 20 s (the RPC
// held that very thread), and stays -1 while the RPC is not called.

#include "core/backend/sqlite/sqlite_backend.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSemaphore>

#include <atomic>
#include <memory>
#include <string>

namespace qxtest {

inline void rpcTrasUnaVuelta(qx::SqliteBackend &backend, const std::string &nombre,
                             std::atomic<int> &vueltas) {
    const qx::SqliteBackend::FuncionRpcAparte escribir = backend.funcionRpcAparte(nombre);
    backend.registrarRpcAparte(nombre, [escribir, &vueltas](qx::SqliteBackend &b, qx::Json &p,
                                                            const std::string &u) {
        auto vuelta = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [vuelta] { vuelta->release(); }, Qt::QueuedConnection);
        vueltas = vuelta->tryAcquire(1, 20000) ? 1 : 0;
        return escribir(b, p, u);
    });
}

}  // namespace qxtest

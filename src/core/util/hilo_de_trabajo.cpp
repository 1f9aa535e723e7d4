/*
 * Runs a callable on a new thread and reports its end through a future. `fallo` is written before
 * the future finishes, so read it only afterwards; it must outlive the thread.
 */
#include "core/util/hilo_de_trabajo.h"

#include <QPromise>

namespace qx {

HiloDeTrabajo arrancarHilo(std::function<void()> trabajo, std::exception_ptr &fallo) {
    auto promesa = std::make_shared<QPromise<void>>();
    HiloDeTrabajo h;
    h.fin = promesa->future();
    promesa->start();
    h.hilo.reset(QThread::create([trabajo = std::move(trabajo), &fallo, promesa] {
        try {
            trabajo();
        } catch (...) {
            fallo = std::current_exception();
        }
        promesa->finish();
    }));
    h.hilo->start();
    return h;
}

}  // namespace qx

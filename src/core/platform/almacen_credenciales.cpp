/*
 * Reads, writes and deletes named credentials, either through QtKeychain or in a map in memory.
 * For the system store, each operation becomes a job queued on one dedicated thread, while the
 * caller blocks until the answer or the end of its wait. A flag shared by the whole process turns
 * later calls away at once after a timeout or once the application object ends. Failures are told
 * through the returned state, where SinAlmacen covers whatever is neither success nor a missing
 * entry.
 */
#include "core/platform/almacen_credenciales.h"

#include <QCoreApplication>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace qx {

namespace {

// Part of how the store finds an entry: changing it puts the entries already saved out of reach.
const QString kServicio = QStringLiteral("Quexal");

// Once the store left a call unanswered past the wait, the library's queue stays busy
// with it: later calls would wait in vain, so none is made again in this run. Also set
// once the application object is gone.
std::atomic<bool> almacenMudo{false};

// Null until the first operation reaches contextoAlmacen, which the shutdown routine checks for.
QThread *hiloAlmacen = nullptr;

// Stops the store's thread as the application object ends.
void detenerHiloAlmacen() {
    // Set before the thread is stopped, so that a call arriving from now on returns at once
    // instead of queueing work on a loop that is ending.
    almacenMudo = true;
    if (!hiloAlmacen) return;
    hiloAlmacen->quit();
    // The wait is bounded so that a job stuck inside the store cannot hold up the program's exit
    // for more than two seconds.
    hiloAlmacen->wait(2000);
}

// The one thread that talks to the store, with its event loop, for the whole run: the
// library queues its jobs on an object of the thread that first used it.
QObject *contextoAlmacen() {
    // The initializer of a static local runs once even when several threads arrive together, so
    // there is a single thread and a single post routine.
    static QObject *contexto = [] {
        hiloAlmacen = new QThread;
        hiloAlmacen->setObjectName(QStringLiteral("almacen-credenciales"));
        auto *c = new QObject;
        // Calls queued on this object run in the thread it belongs to. The move needs an object
        // without a parent.
        c->moveToThread(hiloAlmacen);
        hiloAlmacen->start();
        qAddPostRoutine(detenerHiloAlmacen);
        return c;
    }();
    return contexto;
}

// Shared by the waiting caller and the job, each holding a shared_ptr: after a timeout the caller
// is gone, and a late answer still has somewhere to be written. `m` guards the other fields.
struct Respuesta {
    std::mutex m;
    std::condition_variable cv;
    bool hecha = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString texto;
    QByteArray datos;
};

// Access denied, no backend and any other error count as SinAlmacen, so only EntryNotFound says
// that the entry is missing.
AlmacenCredenciales::Estado estadoDe(QKeychain::Error e) {
    if (e == QKeychain::NoError) return AlmacenCredenciales::Estado::Hecho;
    if (e == QKeychain::EntryNotFound) return AlmacenCredenciales::Estado::NoEncontrada;
    return AlmacenCredenciales::Estado::SinAlmacen;
}

// Runs the job `crear` makes on the store's thread and waits for its answer.
AlmacenCredenciales::Lectura ejecutar(std::function<QKeychain::Job *()> crear,
                                      std::chrono::milliseconds espera) {
    AlmacenCredenciales::Lectura r;
    // The state is left at its default, SinAlmacen, so callers treat this like a store that does
    // not answer.
    if (almacenMudo || !QCoreApplication::instance()) {
        r.error = QStringLiteral("sin almacén de credenciales");
        return r;
    }
    auto respuesta = std::make_shared<Respuesta>();
    // Must not be called from the store's own thread: it would block the very loop that has to run
    // this lambda. The job is created inside the lambda so that it belongs to that thread.
    QMetaObject::invokeMethod(
        contextoAlmacen(),
        [respuesta, crear] {
            QKeychain::Job *job = crear();
            // The handler below deletes the job itself, after copying its results.
            job->setAutoDelete(false);
            // Makes QtKeychain fail when there is no secure store, rather than keep the value in
            // plain settings.
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [respuesta](QKeychain::Job *j) {
                {
                    std::lock_guard<std::mutex> l(respuesta->m);
                    respuesta->error = j->error();
                    respuesta->texto = j->errorString();
                    // Only a read job carries data; for writes and deletes `datos` stays empty.
                    if (auto *lectura = qobject_cast<QKeychain::ReadPasswordJob *>(j))
                        respuesta->datos = lectura->binaryData();
                    respuesta->hecha = true;
                }
                respuesta->cv.notify_all();
                // Deletion is deferred because the job is still emitting the signal being handled.
                j->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> l(respuesta->m);
    // The predicate is checked under the lock, so an answer that came before the wait is not
    // missed and a spurious wake-up does not end it. With 5000 ms and no answer, this call returns
    // after about five seconds and the next ones at once. The job is not cancelled: a write
    // reported as SinAlmacen may still take effect later.
    if (!respuesta->cv.wait_for(l, espera, [&] { return respuesta->hecha; })) {
        almacenMudo = true;
        r.error = QStringLiteral("el almacén de credenciales no respondió");
        return r;
    }
    r.estado = estadoDe(respuesta->error);
    r.datos = respuesta->datos;
    r.error = respuesta->texto;
    return r;
}

}  // namespace

AlmacenCredencialesSistema::AlmacenCredencialesSistema(std::chrono::milliseconds espera)
    : espera_(espera) {}

// The name is captured by value because the lambda may run after a caller that timed out has
// returned.
AlmacenCredenciales::Lectura AlmacenCredencialesSistema::leer(const QString &nombre) {
    return ejecutar(
        [nombre] {
            auto *job = new QKeychain::ReadPasswordJob(kServicio);
            job->setKey(nombre);
            return job;
        },
        espera_);
}

AlmacenCredenciales::Estado AlmacenCredencialesSistema::escribir(const QString &nombre,
                                                                 const QByteArray &datos) {
    return ejecutar(
               [nombre, datos] {
                   auto *job = new QKeychain::WritePasswordJob(kServicio);
                   job->setKey(nombre);
                   job->setBinaryData(datos);
                   return job;
               },
               espera_)
        .estado;
}

AlmacenCredenciales::Estado AlmacenCredencialesSistema::borrar(const QString &nombre) {
    return ejecutar(
               [nombre] {
                   auto *job = new QKeychain::DeletePasswordJob(kServicio);
                   job->setKey(nombre);
                   return job;
               },
               espera_)
        .estado;
}

AlmacenCredenciales::Lectura AlmacenCredencialesMemoria::leer(const QString &nombre) {
    Lectura r;
    // The default Lectura already says SinAlmacen, with no data and no error text.
    if (!disponible) return r;
    const auto it = entradas_.find(nombre);
    r.estado = it == entradas_.end() ? Estado::NoEncontrada : Estado::Hecho;
    if (it != entradas_.end()) r.datos = it->second;
    return r;
}

AlmacenCredenciales::Estado AlmacenCredencialesMemoria::escribir(const QString &nombre,
                                                                 const QByteArray &datos) {
    if (!disponible) return Estado::SinAlmacen;
    // An existing entry with this name is replaced.
    entradas_[nombre] = datos;
    return Estado::Hecho;
}

AlmacenCredenciales::Estado AlmacenCredencialesMemoria::borrar(const QString &nombre) {
    if (!disponible) return Estado::SinAlmacen;
    // erase answers how many entries it removed, 0 or 1 here, so deleting a missing name gives
    // NoEncontrada.
    return entradas_.erase(nombre) ? Estado::Hecho : Estado::NoEncontrada;
}

std::shared_ptr<AlmacenCredenciales> almacenCredencialesDelSistema() {
    // Creating it does not touch the store; the thread starts with the first operation.
    static const auto almacen = std::make_shared<AlmacenCredencialesSistema>();
    return almacen;
}

}  // namespace qx

#pragma once
// Backend-level pieces the tests share: the options of an embedded backend held in memory,
// a real-time pause, and a backend whose reads can be slowed down.

#include "core/backend/sqlite/sqlite_backend.h"
#include "support/soporte.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <map>
#include <memory>
#include <string>

namespace qxtest {

// An embedded backend in memory with the app's schema, a fresh data folder and no
// session restored from an earlier run.
inline qx::SqliteBackendOptions opcionesEnMemoria() {
    qx::SqliteBackendOptions o;
    o.rutaBaseDatos = ":memory:";
    o.rutaEsquema = archivoEsquema().toStdString();
    o.carpetaDatos = carpetaTemporal().toStdString();
    o.restaurarSesion = false;
    return o;
}

// Suspends the caller for `ms` of real time (the event loop keeps running).
inline QCoro::Task<void> pausaReal(int ms) {
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

// A gate the test opens: the reads held at it answer once it is open.
struct Compuerta {
    bool abierta = false;
    void abrir() { abierta = true; }
};

// An embedded backend whose reads of some tables (and some procedures) answer only after
// a real pause, or only once the test opens the gate they were held at, for screens that
// must not freeze or act too early while a query is on its way. A test that needs one
// answer to come before or after something happens holds it at a gate: a pause says
// nothing about order on a machine at load 30.
// A read still paused when the backend is destroyed (a test that ended before a late
// answer came) ends with an error when its pause ends and never touches the backend.
class BackendConPausas : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    ~BackendConPausas() override { *vivo_ = false; }
    std::map<std::string, int> pausaSelectMs;  // table → milliseconds
    std::map<std::string, int> pausaRpcMs;     // procedure → milliseconds

    // Reads still inside their pause or held at a gate.
    int enPausa() const { return *enPausa_; }

    // Reads of `tabla` started from now on wait until the gate returned is opened.
    std::shared_ptr<Compuerta> retenerSelect(const std::string &tabla) {
        auto c = std::make_shared<Compuerta>();
        compuertas_[tabla] = c;
        return c;
    }
    // Reads of `tabla` started from now on pass; those held at a gate still wait for it.
    void dejarPasarSelect(const std::string &tabla) { compuertas_.erase(tabla); }

    QCoro::Task<qx::Json> select(qx::Query q) override {
        if (const auto c = compuertas_.find(q.table); c != compuertas_.end())
            co_await retener(vivo_, enPausa_, c->second, 0);
        if (const auto it = pausaSelectMs.find(q.table);
            it != pausaSelectMs.end() && it->second > 0)
            co_await retener(vivo_, enPausa_, nullptr, it->second);
        co_return co_await SqliteBackend::select(std::move(q));
    }

    QCoro::Task<qx::Json> rpc(std::string nombre, qx::Json params = qx::Json::object()) override {
        if (const auto it = pausaRpcMs.find(nombre); it != pausaRpcMs.end() && it->second > 0)
            co_await retener(vivo_, enPausa_, nullptr, it->second);
        co_return co_await SqliteBackend::rpc(std::move(nombre), std::move(params));
    }

private:
    // Holds a call until `compuerta` opens or, without one, for `ms` of real time, counted
    // in enPausa(). It reads nothing of the backend, which may go meanwhile: the call then
    // ends with an error.
    static QCoro::Task<void> retener(std::shared_ptr<bool> vivo, std::shared_ptr<int> enPausa,
                                     std::shared_ptr<Compuerta> compuerta, int ms) {
        ++*enPausa;
        if (compuerta) {
            while (!compuerta->abierta && *vivo) co_await pausaReal(2);
        } else {
            co_await pausaReal(ms);
        }
        --*enPausa;
        if (!*vivo) throw qx::BackendError("", "backend de prueba ya destruido");
    }

    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
    std::shared_ptr<int> enPausa_ = std::make_shared<int>(0);
    std::map<std::string, std::shared_ptr<Compuerta>> compuertas_;
};

}  // namespace qxtest

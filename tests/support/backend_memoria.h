#pragma once
// Backend-level pieces the tests share: the options of an embedded backend held in memory,
// a real-time pause, and a backend whose reads can be slowed down.

#include "core/backend/sqlite/sqlite_backend.h"
#include "support/soporte.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <map>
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

// An embedded backend whose reads of some tables answer only after a real pause, for
// screens that must not freeze or act too early while a query is on its way.
class BackendConPausas : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    std::map<std::string, int> pausaSelectMs;  // table → milliseconds

    QCoro::Task<qx::Json> select(qx::Query q) override {
        const auto it = pausaSelectMs.find(q.table);
        if (it != pausaSelectMs.end() && it->second > 0) co_await pausaReal(it->second);
        co_return co_await SqliteBackend::select(std::move(q));
    }
};

}  // namespace qxtest

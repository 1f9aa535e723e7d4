#pragma once
// The embedded backend whose reads of a table can be made to fail, as a read that does not
// reach the backend: `lecturasFallidas[tabla]` reads of `tabla` fail, then they go through.

#include "core/backend/sqlite/sqlite_backend.h"

#include <map>
#include <string>

namespace qxtest {

class BackendLecturasFallidas : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    std::map<std::string, int> lecturasFallidas;

    QCoro::Task<qx::Json> select(qx::Query q) override {
        auto it = lecturasFallidas.find(q.table);
        if (it != lecturasFallidas.end() && it->second > 0) {
            --it->second;
            throw qx::BackendError(qx::codigos::red, "Lectura fallida simulada");
        }
        co_return co_await qx::SqliteBackend::select(std::move(q));
    }
    // Every planted fault gone: writes and reads reach the data again.
    void sinFallos() {
        fallos().limpiar();
        lecturasFallidas.clear();
    }
};

}  // namespace qxtest

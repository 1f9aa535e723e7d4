#pragma once
// The embedded backend of a device that stops once a write on one table has landed: that
// write never answers, and nothing after it reaches the data. A new backend opened on the
// same file then plays the device started again.

#include "core/backend/sqlite/sqlite_backend.h"

#include <string>

namespace qxtest {

class BackendQueCae : public qx::SqliteBackend {
public:
    using qx::SqliteBackend::SqliteBackend;
    // Stops after the next insert or upsert on `tabla`.
    void caerTras(std::string tabla) { tabla_ = std::move(tabla); }

    QCoro::Task<qx::Json> select(qx::Query q) override {
        comprobarVivo();
        co_return co_await qx::SqliteBackend::select(std::move(q));
    }
    QCoro::Task<qx::Json> insert(std::string t, qx::Json filas,
                                 qx::Returning r = qx::Returning::Minimal) override {
        comprobarVivo();
        const bool ultima = t == tabla_;
        qx::Json res = co_await qx::SqliteBackend::insert(std::move(t), std::move(filas), r);
        if (ultima) caer();
        co_return res;
    }
    QCoro::Task<qx::Json> insertNew(std::string t, const qx::Json &filas) override {
        comprobarVivo();
        const bool ultima = t == tabla_;
        qx::Json res = co_await qx::SqliteBackend::insertNew(std::move(t), filas);
        if (ultima) caer();
        co_return res;
    }
    QCoro::Task<qx::Json> upsert(std::string t, qx::Json filas, qx::UpsertOptions o = {}) override {
        comprobarVivo();
        const bool ultima = t == tabla_;
        qx::Json res =
            co_await qx::SqliteBackend::upsert(std::move(t), std::move(filas), std::move(o));
        if (ultima) caer();
        co_return res;
    }
    QCoro::Task<qx::Json> update(qx::Query q, qx::Json valores,
                                 qx::Returning r = qx::Returning::Minimal) override {
        comprobarVivo();
        co_return co_await qx::SqliteBackend::update(std::move(q), std::move(valores), r);
    }
    QCoro::Task<qx::Json> remove(qx::Query q, qx::Returning r = qx::Returning::Minimal) override {
        comprobarVivo();
        co_return co_await qx::SqliteBackend::remove(std::move(q), r);
    }
    QCoro::Task<qx::Json> rpc(std::string nombre, qx::Json params = qx::Json::object()) override {
        comprobarVivo();
        co_return co_await qx::SqliteBackend::rpc(std::move(nombre), std::move(params));
    }

private:
    void comprobarVivo() const {
        if (caido_) throw qx::BackendError(qx::codigos::red, "El programa se detuvo");
    }
    void caer() {
        caido_ = true;
        comprobarVivo();
    }
    std::string tabla_;
    bool caido_ = false;
};

}  // namespace qxtest

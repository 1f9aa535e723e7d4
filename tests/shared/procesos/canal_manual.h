#pragma once
// A realtime channel the test drives, and the embedded backend that hands it out: the
// channel subscribes at once and delivers nothing, so rows reach a listener only through
// its catch-up; the test drops it (fijar) or drops and restores it (reconectar).

#include "core/backend/sqlite/sqlite_backend.h"

#include <memory>
#include <string>
#include <vector>

namespace qxtest {

class CanalManual final : public qx::RealtimeChannel {
public:
    using RealtimeChannel::RealtimeChannel;
    QCoro::Task<void> subscribe() override {
        fijar(qx::ChannelStatus::Subscribed);
        co_return;
    }
    QCoro::Task<void> sendBroadcast(std::string, qx::Json) override { co_return; }
    qx::ChannelStatus status() const override { return estado_; }
    void reconectar() {
        fijar(qx::ChannelStatus::Errored);
        fijar(qx::ChannelStatus::Subscribed);
    }
    void fijar(qx::ChannelStatus s) {
        estado_ = s;
        Q_EMIT statusChanged(s);
    }

private:
    qx::ChannelStatus estado_ = qx::ChannelStatus::Closed;
};

// Every channel asked for, in order, and how many were removed.
class BackendCanalManual final : public qx::SqliteBackend {
public:
    using SqliteBackend::SqliteBackend;
    std::vector<std::shared_ptr<CanalManual>> canales;
    int quitados = 0;
    std::shared_ptr<qx::RealtimeChannel> channel(std::string name) override {
        canales.push_back(std::make_shared<CanalManual>(std::move(name)));
        return canales.back();
    }
    QCoro::Task<void> removeChannel(std::shared_ptr<qx::RealtimeChannel>) override {
        ++quitados;
        co_return;
    }
};

}  // namespace qxtest

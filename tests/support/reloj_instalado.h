#pragma once
// A fake clock that stands as the program's clock from its construction until quitar()
// or its end, for fixtures that build it in init() and drop it in cleanup().

#include "core/platform/clock.h"

#include <optional>

namespace qxtest {

class RelojInstalado : public qx::FakeClock {
public:
    RelojInstalado() { instalado_.emplace(this); }
    explicit RelojInstalado(QDateTime inicio) : qx::FakeClock(std::move(inicio)) {
        instalado_.emplace(this);
    }
    // Gives the real clock back (for tests that need real timers half way).
    void quitar() { instalado_.reset(); }

private:
    std::optional<qx::Clock::Instalado> instalado_;
};

}  // namespace qxtest

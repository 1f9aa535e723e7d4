#pragma once
// A list is loaded again whenever its filter changes, and a load started earlier may
// answer later: TurnoCargas numbers the loads so a screen shows only the answer to the
// latest one.

#include <cstdint>

namespace qx {

// Request numbers of a screen's loads: each load takes one; an answer counts only while
// its number is still the latest.
class TurnoCargas {
public:
    std::uint64_t nueva() { return ++ultima_; }
    bool vigente(std::uint64_t turno) const { return turno == ultima_; }

private:
    std::uint64_t ultima_ = 0;
};

}  // namespace qx

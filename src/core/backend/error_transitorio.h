#pragma once
// Failures that say nothing about the call itself: the network, a timeout, a busy
// database, a transaction chosen to give way. A call keyed to be safe to repeat is tried
// again after one of these.

#include "core/backend/backend_error.h"

namespace qx {

namespace codigos {
inline constexpr const char *ocupado = "55P03";        // the database is busy (a lock)
inline constexpr const char *serializacion = "40001";  // serialization failure
inline constexpr const char *interbloqueo = "40P01";   // deadlock detected
}  // namespace codigos

inline bool errorTransitorio(const BackendError &e) {
    const std::string &c = e.code();
    return c == codigos::red || c == codigos::tiempoAgotado || c == codigos::ocupado ||
           c == codigos::serializacion || c == codigos::interbloqueo;
}

}  // namespace qx

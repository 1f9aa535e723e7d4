#pragma once
// Random bytes from the operating system's secure generator (keys, initialisation
// vectors, salts).

#include <QByteArray>

namespace qx {

// `n` secure random bytes. Throws std::runtime_error when the generator fails or n < 0.
QByteArray bytesAleatorios(int n);

}  // namespace qx

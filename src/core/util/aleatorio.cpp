/*
 * Fills a byte array through OpenSSL's RAND_bytes, throwing instead of returning it unfilled.
 */
#include "core/util/aleatorio.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace qx {

QByteArray bytesAleatorios(int n) {
    if (n < 0) throw std::runtime_error("Número de bytes aleatorios no válido");
    // The contents are indeterminate until RAND_bytes succeeds.
    QByteArray bytes(n, Qt::Uninitialized);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), n) != 1)
        throw std::runtime_error("No se pudieron generar bytes aleatorios seguros");
    return bytes;
}

}  // namespace qx

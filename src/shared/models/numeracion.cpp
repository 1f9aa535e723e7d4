/*
 * Builds number texts from a prefix, a moment and a counter; formarNumero checks the moment itself
 * and leaves the check and the padding of the counter to contadorConCeros.
 */
#include "shared/models/numeracion.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"

#include <stdexcept>

namespace qx {

QDateTime momentoActual() { return Clock::actual().now().toLocalTime(); }

std::string contadorConCeros(std::int64_t contador) {
    if (contador < 0) throw std::invalid_argument("Contador de numeración negativo");
    std::string cifras = std::to_string(contador);
    // The size test also guards the subtraction, which is unsigned and would wrap for five digits
    // or more.
    if (cifras.size() < 4) cifras.insert(0, 4 - cifras.size(), '0');
    return cifras;
}

std::string formarNumero(std::string_view prefijo, std::int64_t contador,
                         const QDateTime &momento) {
    if (!momento.isValid()) throw std::invalid_argument("Momento de numeración no válido");
    std::string anio = std::to_string(anioLocal(momento));
    if (anio.size() < 4) anio.insert(0, 4 - anio.size(), '0');
    return std::string(prefijo) + anio + "/" + contadorConCeros(contador);
}

}  // namespace qx

/*
 * Repeats a step until it succeeds, fails for a reason other than a busy file, or runs out of
 * time. The deadline is set before the first try but checked only after a busy failure, so the
 * step runs at least once. It may run many times, so it must bear repeating.
 */
#include "core/backend/sqlite/espera_acotada.h"

#include "core/backend/backend_error.h"
#include "core/backend/error_transitorio.h"

#include <algorithm>
#include <thread>

namespace qx::sqlite {

void conEsperaAcotada(const std::function<void()> &paso, const std::function<void()> &alEsperar,
                      const std::string &queNoSePudo) {
    using namespace std::chrono;
    const auto limite = steady_clock::now() + kEsperaArchivo;
    for (int intento = 1;; ++intento) {
        try {
            paso();
            return;
        } catch (const BackendError &e) {
            if (e.code() != codigos::ocupado) throw;
            if (alEsperar) alEsperar();
            if (steady_clock::now() >= limite)
                throw BackendError(codigos::ocupado,
                                   queNoSePudo +
                                       ": otro programa Quexal la está usando y no la ha dejado "
                                       "libre. Espere unos segundos y vuelva a abrir Quexal.",
                                   e.what());
            // Pauses grow 20, 40, 60 ms and so on, staying at 500 ms from try 25.
            std::this_thread::sleep_for(milliseconds(20 * std::min(intento, 25)));
        }
    }
}

}  // namespace qx::sqlite

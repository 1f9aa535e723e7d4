/*
 * Counts wrong PINs per key and turns the count into a wait. registrarFallo raises the count and
 * stores when the wait ends, esperaRestante measures what is left of it, and registrarAcierto
 * drops both. The caller passes in the current time.
 */
#include "shared/services/limite_intentos_pin.h"

#include "core/util/pin_almacenado.h"

#include <algorithm>

namespace qx {

int LimiteIntentosPin::esperaRestante(const std::string &clave, const QDateTime &ahora) const {
    const auto it = estados_.find(clave);
    if (it == estados_.end() || !it->second.hasta.isValid()) return 0;
    const qint64 ms = ahora.msecsTo(it->second.hasta);
    // Rounds up, so a wait never shows 0 while it still runs: 1 ms left gives 1 s, 29001 ms gives
    // 30 s.
    return ms <= 0 ? 0 : int((ms + 999) / 1000);
}

int LimiteIntentosPin::registrarFallo(const std::string &clave, const QDateTime &ahora) {
    Estado &e = estados_[clave];
    ++e.fallos;
    const int espera = esperaTrasFallos(e.fallos, intentosLibres);
    if (espera == 0) return 0;
    e.hasta = ahora.toUTC().addSecs(espera);
    return espera;
}

int LimiteIntentosPin::esperaTrasFallos(int fallos, int primeroConEspera) {
    if (fallos < primeroConEspera) return 0;
    // The cap of 10 keeps the shift from overflowing. With primeroConEspera 3, the 3rd miss gives
    // 30 s, the 4th 60 s, and the 8th 30 << 5 = 960, cut to 900.
    const int exceso = std::min(fallos - primeroConEspera, 10);
    return std::min(esperaInicialSeg << exceso, esperaMaximaSeg);
}

void LimiteIntentosPin::registrarAcierto(const std::string &clave) { estados_.erase(clave); }

int LimiteIntentosPin::fallos(const std::string &clave) const {
    const auto it = estados_.find(clave);
    return it == estados_.end() ? 0 : it->second.fallos;
}

QString LimiteIntentosPin::textoEspera(int segundos) {
    return QString::fromStdString(textoEsperaPin(segundos));
}

}  // namespace qx

#pragma once
// Slows down guessing on the PIN pads that guard the time clock and the hours report.
// Each pad keys its tries (an employee's id, "admin" for the administrator PIN). The
// first few wrong PINs of a key cost nothing; from then on every wrong PIN makes the
// key wait, 30 s the first time and twice as long each further time, up to 15 minutes.
// A right PIN clears the key. One object lives for the whole program (in the session),
// so leaving the screen and coming back does not reset the count.

#include <QDateTime>

#include <map>
#include <string>

namespace qx {

class LimiteIntentosPin {
public:
    static constexpr int intentosLibres = 3;
    static constexpr int esperaInicialSeg = 30;
    static constexpr int esperaMaximaSeg = 15 * 60;

    // Seconds still to wait before `clave` may try again; 0 when it may.
    int esperaRestante(const std::string &clave, const QDateTime &ahora) const;
    // Records a wrong PIN; returns the wait it imposes from now (0 while still free).
    int registrarFallo(const std::string &clave, const QDateTime &ahora);
    void registrarAcierto(const std::string &clave);
    int fallos(const std::string &clave) const;

    // "Demasiados intentos. Espera 30 s." / "… Espera 2 min."
    static QString textoEspera(int segundos);
    // The wait the `fallos`-th wrong PIN in a row imposes when the first one that costs a
    // wait is the `primeroConEspera`-th: esperaInicialSeg, twice as long each further
    // time, at most esperaMaximaSeg; 0 before it.
    static int esperaTrasFallos(int fallos, int primeroConEspera);

private:
    struct Estado {
        int fallos = 0;
        QDateTime hasta;  // UTC; invalid while no wait is imposed
    };
    std::map<std::string, Estado> estados_;
};

}  // namespace qx

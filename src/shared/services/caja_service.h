#pragma once
// The company's till: opening and closing it through the backend's till procedures,
// with the local journal the principal device keeps, and the till row a sale charges
// to.
//
// abrir_caja opens only a closed till; cerrar_caja records the closing of the shift
// that is open from the till row as it stands at that moment (sales charged meanwhile
// included) and resets the till in one step, so a shift is closed once however many
// devices try and however often a lost answer is retried. Their refusals ("La caja ya
// está abierta", "Este turno de caja ya está cerrado") reach the caller as BackendError.

#include "core/backend/backend.h"
#include "shared/models/caja_state.h"
#include "shared/models/cierre_caja.h"
#include "shared/models/dispositivo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace qx {

class CajaService {
public:
    // `carpetaDiario`: where the principal device keeps caja_log.jsonl (empty: the
    // user's documents folder).
    explicit CajaService(Backend &backend, QString carpetaDiario = {});

    const QString &carpetaDiario() const { return carpetaDiario_; }

    struct Apertura {
        std::string empresaId;
        double efectivoInicial = 0.0;
        std::string operadorUid;
        std::string operadorNombre;
        QDateTime abiertaEn;  // the instant of the opening
        std::optional<Dispositivo>
            dispositivo;  // this device's row: the journal is kept on the principal one
    };
    // Opens the company's till with a new shift id; answers the till as opened. A line
    // goes to the journal on the principal device once the backend has opened it.
    QCoro::Task<CajaState> abrir(Apertura apertura);

    struct Cierre {
        std::string empresaId;
        std::optional<std::string> cajaSessionId;  // the shift the caller saw open
        std::optional<std::string> cierreNombre;   // who closes it (none: not recorded)
        std::string tipoCierre = "turno";          // empty: "turno"
        QDateTime cerradaEn;
        std::optional<Dispositivo> dispositivo;
    };
    // Records the closing of the shift and resets the till; answers the closing as
    // recorded (local times). A line goes to the journal on the principal device.
    QCoro::Task<CierreCaja> cerrar(Cierre cierre);

    // The company's till row as it is now; the closed till when the company has none
    // (or no company is given). A failed read reaches the caller.
    QCoro::Task<CajaState> leer(std::string empresaId);

private:
    Backend &backend_;
    QString carpetaDiario_;
};

}  // namespace qx

#pragma once
// The closings history: the till closings of a period, newest first.

#include "core/backend/backend.h"
#include "core/util/filtro_periodo.h"
#include "shared/models/cierre_caja.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

namespace qx {

class HistorialCierresRepository {
public:
    HistorialCierresRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    QCoro::Task<std::vector<int>> anios(int anioActual);

    // The closings of the period, newest first. A malformed row is skipped and logged
    // (omitidas counts them); a failed read reaches the caller.
    struct Carga {
        std::vector<CierreCaja> cierres;
        int omitidas = 0;
    };
    QCoro::Task<Carga> cargar(LimitesPeriodo limites);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

#pragma once
// What the period filter of a list asks the backend: the oldest value of the list's date
// column (for the years its dropdown offers) and the bounds of the chosen period on the
// list's own query. A list screen makes one over its table, date column and, where it
// has one, its type filter; every query filters on the company.

#include "core/backend/backend.h"
#include "core/util/filtro_periodo.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class PeriodoRepository {
public:
    struct Tabla {
        std::string nombre;          // "documentos", "tickets", "cierres"
        std::string columnaFecha;    // "fecha", "created_at", "cerrada_en"
        std::optional<Filter> tipo;  // e.g. tipo = factura
    };

    PeriodoRepository(Backend &backend, std::string empresaId, Tabla tabla)
        : backend_(backend), empresaId_(std::move(empresaId)), tabla_(std::move(tabla)) {}

    // The query of the oldest value: the date column, company (and type) filter,
    // ascending, limit 1.
    Query consultaMasAntigua() const;
    // The years offered, newest first: see aniosOfrecidos; a failed read gives
    // aniosTrasFallo (it never throws).
    QCoro::Task<std::vector<int>> anios(int anioActual);

    // Adds the company, type and the period's bounds (greater-or-equal on the start,
    // less-than on the end, both UTC) to `consulta`, newest first, without a row limit.
    void acotar(Query &consulta, const LimitesPeriodo &limites) const;

private:
    Backend &backend_;
    std::string empresaId_;
    Tabla tabla_;
};

}  // namespace qx

/*
 * Works out which years a list's filter offers and narrows the list's own query to the chosen
 * period. Both queries carry the same company and type conditions, so the years come from the same
 * kind of records the list shows.
 */
#include "shared/repositories/periodo_repository.h"

#include "core/util/categorias_log.h"

#include <QLoggingCategory>

#include <exception>

namespace qx {

Query PeriodoRepository::consultaMasAntigua() const {
    Query q(tabla_.nombre, tabla_.columnaFecha);
    q.eq("empresa_id", empresaId_);
    if (tabla_.tipo) q.filters.push_back(*tabla_.tipo);
    q.orderBy(tabla_.columnaFecha, true).limitTo(1);
    return q;
}

QCoro::Task<std::vector<int>> PeriodoRepository::anios(int anioActual) {
    try {
        const Json filas = co_await backend_.select(consultaMasAntigua());
        // Caught just below: an answer of another shape gives the same years as a failed read.
        if (!filas.is_array()) throw std::runtime_error("respuesta sin filas");
        if (filas.empty()) co_return aniosOfrecidos(anioActual, std::nullopt);
        const Json &fila = filas.at(0);
        std::string valor;  // a missing or non-text value does not read: the current year
        if (fila.is_object()) {
            const auto it = fila.find(tabla_.columnaFecha);
            if (it != fila.end() && it->is_string()) valor = it->get<std::string>();
        }
        co_return aniosOfrecidos(anioActual, valor);
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "años del filtro:" << e.what();
        co_return aniosTrasFallo(anioActual);
    }
}

void PeriodoRepository::acotar(Query &consulta, const LimitesPeriodo &limites) const {
    consulta.eq("empresa_id", empresaId_);
    if (tabla_.tipo) consulta.filters.push_back(*tabla_.tipo);
    // The range is half-open: a record dated exactly at the end belongs to the next period, so
    // adjoining periods never share one.
    consulta.gte(tabla_.columnaFecha, limites.desdeUtc())
        .lt(tabla_.columnaFecha, limites.hastaUtc())
        .orderBy(tabla_.columnaFecha, false);
}

}  // namespace qx

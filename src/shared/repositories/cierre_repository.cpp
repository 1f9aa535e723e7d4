/*
 * Reads when a company last closed, adds up its tickets over a span of time and records that span
 * as a closing. The instant from ultimoCierre can serve as `desde` for periodo, whose sums then go
 * with the same two instants into registrarPeriodo. The `hasta` stored there is the closing time a
 * later ultimoCierre reads, so the next period can start where this one ended.
 */
#include "shared/repositories/cierre_repository.h"

#include "shared/models/estados.h"

#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <algorithm>
#include <stdexcept>

namespace qx {

QCoro::Task<std::optional<QDateTime>> CierreRepository::ultimoCierre() {
    // Rows without a closing time go last.
    Query consulta("cierres", "cerrada_en");
    consulta.eq("empresa_id", empresaId_).orderBy("cerrada_en", false, false).limitTo(1);
    const Json filas = co_await backend_.select(std::move(consulta));
    if (!filas.is_array() || filas.empty() || !filas.at(0).is_object()) co_return std::nullopt;
    const Json &fila = filas.at(0);
    const auto it = fila.find("cerrada_en");
    // A null closing time gives none, the same answer as a company without closings.
    if (it == fila.end() || !it->is_string()) co_return std::nullopt;
    co_return leerFechaIso(it->get<std::string>());
}

QCoro::Task<CierreRepository::Periodo> CierreRepository::periodo(std::optional<QDateTime> desde,
                                                                 QDateTime hasta) {
    Query q("tickets", "total, metodo_pago");
    // The lower bound is exclusive and the upper one inclusive: after a closing at 14:00, a ticket
    // stamped exactly 14:00 belongs to the period that ended then and is not counted again.
    q.eq("empresa_id", empresaId_).neq("estado", texto(EstadoTicket::anulado));
    if (desde) q.gt("created_at", fechaIsoUtc(*desde));
    q.lte("created_at", fechaIsoUtc(hasta));
    const Json filas = co_await backend_.select(std::move(q));
    // Throwing keeps an unusable answer from passing for a period without sales.
    if (!filas.is_array()) throw std::runtime_error("respuesta sin filas");
    Periodo p;
    for (const auto &fila : filas) {
        const double importe = leerReal(fila, "total", 0.0);
        const std::string metodo = leerTexto(fila, "metodo_pago", "efectivo");
        p.totalVentas += importe;
        ++p.numTickets;
        // A linear search keeps the methods in the order first met: 10 efectivo, 5 tarjeta and 2.5
        // efectivo give efectivo 12.5, tarjeta 5, a total of 17.5 and 3 tickets.
        auto it = std::find_if(p.porMetodo.begin(), p.porMetodo.end(),
                               [&metodo](const auto &m) { return m.first == metodo; });
        if (it == p.porMetodo.end())
            p.porMetodo.emplace_back(metodo, importe);
        else
            it->second += importe;
    }
    co_return p;
}

QCoro::Task<void> CierreRepository::registrarPeriodo(std::optional<QDateTime> desde,
                                                     QDateTime hasta, Periodo periodo) {
    Json porMetodo = Json::object();
    for (const auto &[clave, importe] : periodo.porMetodo) porMetodo[clave] = importe;
    Json fila = Json::object();
    fila["empresa_id"] = empresaId_;
    // A null opening time marks a period counted from the start.
    fila["abierta_en"] = desde ? Json(fechaIsoUtc(*desde)) : Json(nullptr);
    fila["cerrada_en"] = fechaIsoUtc(hasta);
    fila["total_ventas"] = periodo.totalVentas;
    fila["num_tickets"] = periodo.numTickets;
    fila["totales_por_metodo"] = std::move(porMetodo);
    fila["tickets_por_metodo"] = Json::object();
    fila["tipo_cierre"] = "periodo_taller";
    co_await backend_.insert("cierres", std::move(fila));
}

}  // namespace qx

/*
 * Raises the till totals for a charged sale through a backend function, and works out a shift's
 * VAT and refunds from the entries in caja_tickets. Both sums walk those entries in ticket_id
 * order, each page starting after the last id of the one before. conDesgloseIva adds both results
 * to a closing and turns a failure into a logged warning, while the other methods let errors reach
 * whoever awaits them.
 */
#include "shared/repositories/caja_repository.h"

#include "core/util/categorias_log.h"
#include "shared/models/ticket.h"

#include <algorithm>
#include <stdexcept>

namespace qx {

QCoro::Task<void> CajaRepository::sumarVenta(double total, std::string metodo,
                                             std::optional<std::string> ticketId) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
    Json p = Json::object();
    p["p_empresa_id"] = empresaId_;
    p["p_total"] = total;
    p["p_metodo"] = std::move(metodo);
    // Without an id the parameter is left out, and nothing in the call then tells a repeat from a
    // new sale.
    if (ticketId) p["p_ticket_id"] = *ticketId;
    co_await backend_.rpc("incrementar_caja", std::move(p));
}

QCoro::Task<DesgloseIva> CajaRepository::desgloseIvaDelTurno(std::string cajaId) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
    constexpr long long kPagina = 200;
    DesgloseIva total;
    std::optional<std::string> ultimo;
    for (;;) {
        // The shift's entries by ticket id, a page at a time (a server caps its answers).
        Query entradas("caja_tickets", "ticket_id");
        entradas.eq("empresa_id", empresaId_).eq("caja_id", cajaId);
        // Continuing after the last id, not at an offset, keeps rows added meanwhile from shifting
        // the pages. It depends on the ascending order set below.
        if (ultimo) entradas.gt("ticket_id", *ultimo);
        entradas.orderBy("ticket_id").limitTo(kPagina);
        const Json filas = co_await backend_.select(std::move(entradas));
        Json ids = Json::array();
        for (const Json &f : filas)
            if (f.value("ticket_id", Json()).is_string()) ids.push_back(f.at("ticket_id"));
        // A page without usable ids asks for no tickets and leaves the cursor where it was.
        if (!ids.empty()) {
            // The rows come ordered, so the last id is the highest of the page.
            ultimo = ids.back().get<std::string>();
            Query tickets("tickets", "lineas");
            tickets.eq("empresa_id", empresaId_).in("id", ids);
            for (const Json &t : co_await backend_.select(std::move(tickets))) {
                std::vector<LineaTicket> lineas;
                for (const Json &l : t.value("lineas", Json::array()))
                    if (l.is_object()) lineas.push_back(LineaTicket::fromMap(l));
                total.anadir(DesgloseIva::deTicket(lineas));
            }
        }
        // Counts the rows received, not the ids kept, so a skipped row does not end the walk
        // early. 450 entries take pages of 200, 200 and 50; exactly 400 take a third, empty page.
        if (static_cast<long long>(filas.size()) < kPagina) break;
    }
    co_return total;
}

QCoro::Task<std::vector<DevolucionesMetodo>>
CajaRepository::devolucionesDelTurno(std::string cajaId) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
    constexpr long long kPagina = 200;
    std::vector<DevolucionesMetodo> porMetodo;
    std::optional<std::string> ultimo;
    for (;;) {
        Query q("caja_tickets", "ticket_id,metodo,total");
        // A negative total marks a refund, so sales are left out by the query itself.
        q.eq("empresa_id", empresaId_).eq("caja_id", cajaId).lt("total", 0);
        if (ultimo) q.gt("ticket_id", *ultimo);
        q.orderBy("ticket_id").limitTo(kPagina);
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) {
            const Json &t = f.value("total", Json());
            // The cursor moves before the row can be skipped below; otherwise a row without a
            // method or amount at the end of a page would be read again.
            if (f.value("ticket_id", Json()).is_string())
                ultimo = f.at("ticket_id").get<std::string>();
            if (!t.is_number() || !f.value("metodo", Json()).is_string()) continue;
            const std::string metodo = f.at("metodo").get<std::string>();
            auto it = std::find_if(porMetodo.begin(), porMetodo.end(),
                                   [&](const DevolucionesMetodo &d) { return d.metodo == metodo; });
            // Adding at the end keeps the methods in order of appearance. The iterator is taken
            // from insert because growing the vector invalidates the old one.
            if (it == porMetodo.end()) it = porMetodo.insert(porMetodo.end(), {metodo, 0, 0.0});
            ++it->num;
            // The sum stays negative: refunds of -10 and -5.5 in one method give num 2 and total
            // -15.5.
            it->total += t.get<double>();
        }
        if (static_cast<long long>(filas.size()) < kPagina) break;
    }
    co_return porMetodo;
}

QCoro::Task<CierreCaja> CajaRepository::conDesgloseIva(CierreCaja cierre) {
    if (!cierre.cajaId) co_return cierre;
    try {
        // Each result is stored as soon as it is read, so if the refunds then fail, the closing
        // returned still carries the VAT.
        cierre.desgloseIva = co_await desgloseIvaDelTurno(*cierre.cajaId);
        cierre.devolucionesPorMetodo = co_await devolucionesDelTurno(*cierre.cajaId);
    } catch (const std::exception &e) {
        qCWarning(lcCaja).noquote() << "Sin desglose de IVA para el cierre:" << e.what();
    }
    co_return cierre;
}

}  // namespace qx

/*
 * Builds the till state from a row leniently: a column is looked up, checked for its JSON kind and
 * taken over when it fits, so what is missing or of another kind stays at the start values of
 * CajaState, which are those of a closed till.
 */
#include "shared/models/caja_state.h"

#include "core/util/fechas.h"

namespace qx {

namespace {
std::optional<std::string> texto(const Json &f, const char *c) {
    auto it = f.find(c);
    if (it == f.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}
double numero(const Json &v) { return v.is_number() ? v.get<double>() : 0.0; }
}  // namespace

CajaState CajaState::fromRow(const Json &f) {
    CajaState c;
    if (!f.is_object()) return c;
    if (auto it = f.find("abierta"); it != f.end() && it->is_boolean()) c.abierta = it->get<bool>();
    c.cajaSessionId = texto(f, "caja_session_id");
    if (auto t = texto(f, "abierta_en")) c.abiertaEn = leerFechaIso(*t);
    if (auto it = f.find("efectivo_inicial"); it != f.end()) c.efectivoInicial = numero(*it);
    if (auto it = f.find("total_ventas"); it != f.end()) c.totalVentas = numero(*it);
    // Read as a double and cut towards zero: 3.0 and 3.9 both give 3.
    if (auto it = f.find("num_tickets"); it != f.end() && it->is_number())
        c.numTickets = int(it->get<double>());
    if (auto it = f.find("total_devoluciones"); it != f.end()) c.totalDevoluciones = numero(*it);
    if (auto it = f.find("num_devoluciones"); it != f.end() && it->is_number())
        c.numDevoluciones = int(it->get<double>());
    c.operadorUid = texto(f, "operador_uid");
    c.operadorNombre = texto(f, "operador_nombre");
    // A method whose amount is not a number is still listed, with 0, and the ticket counts below
    // follow the same rule.
    if (auto it = f.find("totales_por_metodo"); it != f.end() && it->is_object())
        for (const auto &[k, v] : it->items()) c.totalesPorMetodo.emplace_back(k, numero(v));
    if (auto it = f.find("tickets_por_metodo"); it != f.end() && it->is_object())
        for (const auto &[k, v] : it->items())
            c.ticketsPorMetodo.emplace_back(k, v.is_number() ? int(v.get<double>()) : 0);
    return c;
}

}  // namespace qx

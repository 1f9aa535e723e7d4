/*
 * Reads a stored closing strictly: a column of the wrong kind stops the whole read with ErrorTipo,
 * while a time that cannot be parsed is merely left out. The helpers turn single columns into
 * local times and ordered per-method lists, fromRow assembles them, and duracion later works on
 * the two times, either of which may be missing.
 */
#include "shared/models/cierre_caja.h"

#include "core/util/fechas.h"
#include "core/util/json_lectura.h"

#include <cmath>

namespace qx {

namespace {

// The column's text form parsed as ISO-8601 and turned into local time; missing when
// the column is empty or does not parse.
std::optional<QDateTime> fechaLocal(const Json &fila, const char *clave) {
    const Json *v = buscarClave(fila, clave);
    if (!v || v->is_null()) return std::nullopt;
    // A value that is not text goes to the parser in its JSON form instead of raising a type
    // error.
    const std::string texto = v->is_string() ? v->get<std::string>() : v->dump();
    auto t = leerFechaIso(texto);
    if (!t) return std::nullopt;
    return enHoraLocal(*t);
}

// A missing or null column gives an empty list, but one entry that is not a number rejects the
// row, with the method named in the text.
template <typename T, typename Convertir>
std::vector<std::pair<std::string, T>> mapa(const Json &fila, const char *clave,
                                            Convertir convertir) {
    std::vector<std::pair<std::string, T>> out;
    const Json *v = buscarClave(fila, clave);
    if (!v || v->is_null()) return out;
    if (!v->is_object()) throw ErrorTipo(clave, std::string(clave) + " no es un objeto");
    for (const auto &[metodo, valor] : v->items()) {
        if (!valor.is_number())
            throw ErrorTipo(clave, std::string(clave) + "." + metodo + " no es un número");
        out.emplace_back(metodo, convertir(valor));
    }
    return out;
}

}  // namespace

std::optional<std::chrono::milliseconds> CierreCaja::duracion() const {
    // An optional can hold an invalid QDateTime, for which msecsTo returns 0; without this check
    // that would pass for a shift of no length.
    if (!abiertaEn || !cerradaEn || !abiertaEn->isValid() || !cerradaEn->isValid())
        return std::nullopt;
    // From 09:00 to 17:30 on one day this gives 30,600,000 ms.
    return std::chrono::milliseconds(abiertaEn->msecsTo(*cerradaEn));
}

CierreCaja CierreCaja::fromRow(const Json &fila) {
    if (!fila.is_object()) throw ErrorTipo("", "La fila de cierre no es un objeto");
    // The id is checked but not kept, as CierreCaja has no member for it.
    const Json *id = buscarClave(fila, "id");
    if (!id || !id->is_string()) throw ErrorTipo("id", "id no es un texto");
    CierreCaja c;
    c.cajaId = leerTexto(fila, "caja_id");
    c.abiertaEn = fechaLocal(fila, "abierta_en");
    c.cerradaEn = fechaLocal(fila, "cerrada_en");
    c.efectivoInicial = leerReal(fila, "efectivo_inicial", 0.0);
    c.totalVentas = leerReal(fila, "total_ventas", 0.0);
    c.numTickets = int(leerEntero(fila, "num_tickets", 0));
    c.totalDevoluciones = leerReal(fila, "total_devoluciones", 0.0);
    c.numDevoluciones = int(leerEntero(fila, "num_devoluciones", 0));
    c.operadorNombre = leerTexto(fila, "operador_nombre");
    c.cierreNombre = leerTexto(fila, "cierre_nombre");
    c.tipoCierre = leerTexto(fila, "tipo_cierre", "turno");
    c.totalesPorMetodo =
        mapa<double>(fila, "totales_por_metodo", [](const Json &v) { return v.get<double>(); });
    c.ticketsPorMetodo = mapa<int>(fila, "tickets_por_metodo", [](const Json &v) {
        // Whole numbers skip the detour through double; fractions are cut towards zero, so 2.9
        // gives 2.
        return v.is_number_integer() ? int(v.get<std::int64_t>())
                                     : int(std::trunc(v.get<double>()));
    });
    return c;
}

}  // namespace qx

/*
 * Reads the point of sale's lines, orders and kitchen rows from JSON, and writes lines and orders
 * back. A kitchen row is read from the outside in: fromRows hands each row to fromRow, which
 * passes the lines to leerLineas and, for an order, the nested customer data to
 * PedidoTPV::fromMap. An error raised in an inner part therefore ends the reading of its whole
 * row. The conNota flag travels down the same path and decides whether the kitchen note is read at
 * all.
 */
#include "shared/models/tpv.h"

#include "core/util/fechas.h"
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"
#include "shared/models/numeracion.h"

#include <cmath>
#include <limits>

namespace qx {

namespace {

// `columna` serves both as the key to read and as the name given to comoObjeto for its errors. An
// exception in one line abandons the list, so no caller gets a shortened one.
std::vector<LineaTPV> leerLineas(const Json &row, const char *columna) {
    std::vector<LineaTPV> lineas;
    for (const Json &linea : leerLista(row, columna))
        lineas.push_back(LineaTPV::fromMap(comoObjeto(linea, columna)));
    return lineas;
}

// A number cut to an integer: 4 and 4.9 give 4.
int enteroTruncado(const Json &row, const char *columna) {
    const Json *v = buscarClave(row, columna);
    // A missing or null column counts as 0 and raises nothing.
    if (!v || v->is_null()) return 0;
    if (v->is_number_integer() || v->is_number_unsigned()) {
        const auto n = leerEntero(row, columna);
        // Compared while still 64 bits wide: narrowed first, 4294967297 would typically turn into
        // 1 and pass as a valid number.
        if (*n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            throw ErrorTipo(columna, "Número fuera de rango en '" + std::string(columna) + "'");
        return int(*n);
    }
    // Cuts toward zero, so -4.9 gives -4. Cutting before the range check lets 2147483647.9 through
    // as 2147483647.
    const double d = std::trunc(*leerReal(row, columna));  // ErrorTipo when not a number
    // NaN compares false with both limits, hence the separate finite test; converting such a value
    // to int would be undefined.
    if (!std::isfinite(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        throw ErrorTipo(columna, "Número fuera de rango en '" + std::string(columna) + "'");
    return int(d);
}

// Pads with a zero on the left: 7 becomes "07", 12 stays "12".
std::string dosCifras(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// ---------------------------------------------------------------- LineaTPV

LineaTPV LineaTPV::fromMap(const Json &map) {
    LineaTPV l;
    l.id = leerTexto(map, "id", "");
    l.nombre = leerTexto(map, "nombre", "");
    l.precio = leerReal(map, "precio", 0);
    // A line without these keys counts as one unit, and below as taxed at 21 %.
    l.cantidad = leerReal(map, "cantidad", 1);
    l.observacion = leerTexto(map, "observacion");
    l.precioEditable = leerBool(map, "precioEditable", false);
    l.descripcionEditable = leerBool(map, "descripcionEditable", false);
    l.iva = leerReal(map, "iva", 21);
    l.opciones = leerListaTextos(map, "opciones");
    return l;
}

Json LineaTPV::toMap() const {
    Json m = Json::object();
    m["id"] = id;
    m["nombre"] = nombre;
    m["precio"] = precio;
    m["cantidad"] = cantidad;
    m["observacion"] = oNulo(observacion);
    m["precioEditable"] = precioEditable;
    m["descripcionEditable"] = descripcionEditable;
    m["iva"] = iva;
    m["opciones"] = opciones;
    return m;
}

// ---------------------------------------------------------------- MesaTPV

std::string MesaTPV::label() const { return "Mesa " + std::to_string(mesaNumero); }

// The zone is part of the key because the number alone may repeat between zones: table 4 gives
// "4_terraza" or "4_interior".
std::string MesaTPV::docId() const { return std::to_string(mesaNumero) + "_" + mesaZona; }

// Any zone other than "terraza" is shown as Interior, an empty or unknown one included.
std::string MesaTPV::zonaLabel() const { return mesaZona == "terraza" ? "Terraza" : "Interior"; }

// ---------------------------------------------------------------- PedidoTPV

std::string PedidoTPV::horaStr() const {
    return dosCifras(hora.hour()) + ":" + dosCifras(hora.minute());
}

PedidoTPV PedidoTPV::fromMap(const Json &map) {
    PedidoTPV p;
    p.id = leerTexto(map, "id", "");
    p.nombre = leerTexto(map, "nombre", "");
    p.telefono = leerTexto(map, "telefono");
    // Kept at 64 bits until the ranges are checked, so the casts to int below cannot lose digits.
    // With both keys missing the time is 00:00, a valid one.
    const std::int64_t h = leerEntero(map, "horaH", 0);
    const std::int64_t m = leerEntero(map, "horaM", 0);
    if (h < 0 || h > 23)
        throw ErrorTipo("horaH", "Hora fuera de rango en 'horaH': se esperaba de 0 a 23");
    if (m < 0 || m > 59)
        throw ErrorTipo("horaM", "Minuto fuera de rango en 'horaM': se esperaba de 0 a 59");
    p.hora = QTime(int(h), int(m));
    const Json *comerAqui = buscarClave(map, "comerAqui");
    // Only a real boolean true counts. A missing key, a null, the text "true" or the number 1 all
    // read as false without an error.
    p.comerAqui = comerAqui && comerAqui->is_boolean() && comerAqui->get<bool>();
    return p;
}

Json PedidoTPV::toMap() const {
    Json m = Json::object();
    m["id"] = id;
    m["nombre"] = nombre;
    m["telefono"] = oNulo(telefono);
    // The time is split into two integers, the form fromMap expects: 13:30 is stored as 13 and 30.
    // Seconds are not kept.
    m["horaH"] = hora.hour();
    m["horaM"] = hora.minute();
    m["comerAqui"] = comerAqui;
    return m;
}

// ---------------------------------------------------------------- kitchen rows

MesaEnCocina MesaEnCocina::fromRow(const Json &row, bool conNota) {
    MesaEnCocina m;
    m.mesa.mesaNumero = enteroTruncado(row, "mesa_numero");
    m.mesa.mesaZona = leerTexto(row, "mesa_zona", "interior");
    m.lineas = leerLineas(row, "lineas");
    m.total = leerReal(row, "total", 0);
    // When the note is not asked for, the member keeps its start value, so an absent note does not
    // prove that the row has none.
    if (conNota) m.notaCocina = leerTexto(row, "nota_cocina");
    m.version = leerTexto(row, "version").value_or("");
    return m;
}

std::vector<MesaEnCocina> MesaEnCocina::fromRows(const Json &rows, bool conNota) {
    return leerFilas(rows, "cocina_mesas",
                     [conNota](const Json &r) { return fromRow(r, conNota); });
}

PedidoEnCocina PedidoEnCocina::fromRow(const Json &row, bool conNota) {
    PedidoEnCocina p;
    // An hour outside its range in the nested object raises here, and the order is not built.
    p.pedidoInfo = PedidoTPV::fromMap(leerObjeto(row, "pedido_info"));
    p.items = leerLineas(row, "items");
    p.total = leerReal(row, "total", 0);
    std::optional<QDateTime> creado;
    // Only text is tried as a date. A missing value, another type or a text that yields no date
    // falls back to the present moment, so a bad date alone does not lose the order.
    if (const Json *v = buscarClave(row, "created_at"); v && v->is_string())
        creado = leerFechaIso(v->get<std::string>());
    p.createdAt = creado ? enHoraLocal(*creado) : momentoActual();
    if (conNota) p.notaCocina = leerTexto(row, "nota_cocina");
    p.version = leerTexto(row, "version").value_or("");
    return p;
}

std::vector<PedidoEnCocina> PedidoEnCocina::fromRows(const Json &rows, bool conNota) {
    // The lambda is needed to carry conNota, since leerFilas hands over just the row.
    return leerFilas(rows, "cocina_pedidos",
                     [conNota](const Json &r) { return fromRow(r, conNota); });
}

}  // namespace qx

// The charge of a sale as one procedure of the embedded backend, with the same contract
// as the hosted engine's (backend/supabase/migrations/0023_cobro_atomico.sql):
//
//   cobrar_ticket(p_empresa_id, p_ticket, p_prefijo_numero, p_serie_id, p_mesa_doc_id,
//                 p_pedido_id, p_version, p_dispositivo)
//       in one transaction: claims the table (p_mesa_doc_id) or order (p_pedido_id) as
//       cobrar_mesa / cobrar_pedido do, numbers the ticket against its id (the series'
//       counter with p_serie_id, the company's "tickets" counter otherwise), stores the
//       ticket row (p_ticket, whose id is the client's; numero is p_prefijo_numero and
//       the number with four digits at least; marked "pendiente" when VeriFactu is on,
//       so that the recovery pass fingerprints it if nobody does before), links the
//       workshop records it charges (a line "taller-<id>": the record's ticket_id), adds
//       it to the till (incrementar_caja keyed by the ticket's id), lowers the stock of
//       its products (mover_stock) and writes the "cobrar" line of the operation log.
//       Answers {"ya_cobrada": bool, "ticket": row or null}:
//         the ticket is already stored   -> that row, nothing done again (a charge whose
//                                           answer was lost, tried again)
//         the claim finds it charged     -> ya_cobrada true, nothing written
//         the claim is refused           -> its error (P0001), nothing written
//         a workshop record it charges
//         was charged already (by another
//         ticket or by an invoice)       -> P0001, nothing written
//         a series of another company    -> 42501, nothing written
//       A crash, a killed process or a failed step leaves everything as it was before
//       the call: an order is never claimed without its ticket.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/uuid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qx::sqlite {

namespace {

std::string conCeros(long long n) {
    std::string cifras = std::to_string(n);
    if (cifras.size() < 4) cifras.insert(0, 4 - cifras.size(), '0');
    return cifras;
}

bool verifactuActivo(SqliteBackend &b, const std::string &empresa) {
    const Json filas = b.seleccionar(
        Query("verifactu_sif_config", "verifactu_activo").eq("empresa_id", empresa).limitTo(1));
    return !filas.empty() && filas.at(0).value("verifactu_activo", Json()) == Json(true);
}

// Claims the table or order; false when it was charged elsewhere.
bool reclamar(SqliteBackend &b, const std::string &empresa, const std::optional<std::string> &mesa,
              const std::optional<std::string> &pedido, const std::optional<std::string> &version) {
    if (!mesa && !pedido) return true;
    Json params = Json::object();
    params["p_empresa_id"] = empresa;
    if (mesa)
        params["p_doc_id"] = *mesa;
    else
        params["p_pedido_id"] = *pedido;
    params["p_version"] = version ? Json(*version) : Json();
    return (mesa ? rpcCobrarMesa(b, params) : rpcCobrarPedido(b, params)) == Json(true);
}

long long numerar(SqliteBackend &b, const std::string &empresa,
                  const std::optional<std::string> &serie, const std::string &id) {
    Json params = Json::object();
    if (serie) {
        const Json filas = b.seleccionar(Query("series", "empresa_id").eq("id", *serie).limitTo(1));
        if (filas.empty()) throw BackendError(codigos::lanzadoPorRpc, "Serie no encontrada");
        if (filas.at(0).value("empresa_id", Json()) != Json(empresa))
            throw BackendError("42501", "La serie es de otra empresa", "serie " + *serie);
        params["p_serie_id"] = *serie;
        params["p_clave"] = id;
        return rpcConsumirNumeroSerie(b, params).get<long long>();
    }
    params["p_empresa_id"] = empresa;
    params["p_tipo"] = "tickets";
    params["p_clave"] = id;
    return rpcConsumirNumero(b, params).get<long long>();
}

// The quantities sold per product (lines without a product left out).
std::map<std::string, double> vendidas(const Json &lineas) {
    std::map<std::string, double> r;
    if (!lineas.is_array()) return r;
    for (const Json &l : lineas) {
        if (!l.is_object()) continue;
        const Json producto = l.value("productoId", Json());
        const Json cantidad = l.value("cantidad", Json());
        if (!producto.is_string() || producto.get<std::string>().empty()) continue;
        r[producto.get<std::string>()] += cantidad.is_number() ? cantidad.get<double>() : 0.0;
    }
    return r;
}

// The amounts and quantities of the ticket are numbers, as the hosted engine's trigger
// on `tickets` checks them: finite and below 1e9, and no negative quantity on a sale
// (only a rectifying ticket carries them). Refused with 22023.
void comprobarImportes(const Json &ticket) {
    auto valido = [](const Json &v) {
        return v.is_null() || (v.is_number() && std::fabs(v.get<double>()) < 1e9);
    };
    // A column's text is read as the column reads it (a plain decimal refused there).
    auto importe = [&valido](const Json &v) {
        if (!v.is_string()) return valido(v);
        const std::string &t = v.get_ref<const std::string &>();
        char *fin = nullptr;
        const double d = std::strtod(t.c_str(), &fin);  // "Infinity" and "NaN" too
        return fin == t.c_str() || std::fabs(d) < 1e9;
    };
    for (const char *c : {"total", "efectivo_entregado", "cambio"})
        if (!importe(ticket.value(c, Json())))
            throw BackendError(codigos::importeNoValido, "Importe no válido en el ticket");
    const Json lineas = ticket.value("lineas", Json());
    if (!lineas.is_array()) return;
    const bool rectificativo = !ticket.value("ticket_rectificado_id", Json()).is_null();
    for (size_t i = 0; i < lineas.size(); ++i) {
        const Json &l = lineas[i];
        if (!l.is_object()) continue;
        const std::string n = std::to_string(i + 1);
        if (!valido(l.value("precio", Json())))
            throw BackendError(codigos::importeNoValido,
                               "Precio no válido en la línea " + n + " del ticket");
        const Json cantidad = l.value("cantidad", Json());
        if (!valido(cantidad))
            throw BackendError(codigos::importeNoValido,
                               "Cantidad no válida en la línea " + n + " del ticket");
        if (!rectificativo && cantidad.is_number() && cantidad.get<double>() < 0)
            throw BackendError(codigos::importeNoValido,
                               "Cantidad negativa en la línea " + n + " del ticket");
    }
}

// The workshop records a sale charges: its lines "taller-<record id>" (a repair's or an
// order's, as the workshop hands them to the counter). A rectifying ticket charges none.
std::vector<std::string> registrosTaller(const Json &ticket) {
    std::vector<std::string> r;
    const Json lineas = ticket.value("lineas", Json());
    if (!lineas.is_array() || !ticket.value("ticket_rectificado_id", Json()).is_null()) return r;
    const std::string prefijo = "taller-";
    for (const Json &l : lineas) {
        const Json producto = l.is_object() ? l.value("productoId", Json()) : Json();
        if (!producto.is_string()) continue;
        const std::string &p = producto.get_ref<const std::string &>();
        if (p.rfind(prefijo, 0) != 0 || !esUuid(p.substr(prefijo.size()))) continue;
        const std::string id = p.substr(prefijo.size());
        if (std::find(r.begin(), r.end(), id) == r.end()) r.push_back(id);
    }
    return r;
}

struct TablaTaller {
    const char *tabla;
    const char *columnaNumero;
    const char *antes, *despues;  // "La reparación " R-0004 " ya está cobrada"
    const char *sinDevolver;      // its link let go while its ticket stands
};
constexpr TablaTaller kTablasTaller[] = {
    {"reparaciones", "numero_reparacion", "La reparación ", " ya está cobrada",
     "La reparación está cobrada por un ticket que no se ha devuelto"},
    {"pedidos_citas", "numero_pedido", "El pedido ", " ya está cobrado",
     "El pedido está cobrado por un ticket que no se ha devuelto"}};

// Each workshop record of the company that the ticket charges keeps the ticket's id
// (ticket_id); one charged already, by another ticket or by an invoice, stops the whole
// charge (P0001), so one job is never charged twice. The hosted engine does the same in
// the trigger _qx_cobro_taller on `tickets`.
void enlazarTaller(SqliteBackend &b, const std::string &empresa, const Json &ticket) {
    const Json ticketId = ticket.at("id");
    for (const std::string &id : registrosTaller(ticket)) {
        for (const TablaTaller &t : kTablasTaller) {
            const Query donde = Query(t.tabla).eq("id", id).eq("empresa_id", empresa);
            const Json filas = b.seleccionar(
                Query(donde).select(std::string("ticket_id, factura_id, ") + t.columnaNumero));
            if (filas.empty()) continue;
            const Json &f = filas.at(0);
            const Json enlazado = f.value("ticket_id", Json());
            if (enlazado == ticketId) continue;
            if (!enlazado.is_null() || !f.value("factura_id", Json()).is_null()) {
                const Json numero = f.value(t.columnaNumero, Json());
                throw BackendError(codigos::lanzadoPorRpc,
                                   t.antes + (numero.is_string() ? numero.get<std::string>() : id) +
                                       t.despues,
                                   std::string(t.tabla) + " " + id);
            }
            b.actualizar(donde, Json{{"ticket_id", ticketId}}, false);
        }
    }
}

void registrarOperacion(SqliteBackend &b, const std::string &empresa, const Json &fila,
                        const std::optional<std::string> &dispositivo) {
    Json extra = Json::object();
    extra["numero"] = fila.value("numero", Json());
    extra["total"] = fila.value("total", Json());
    extra["metodo_pago"] = fila.value("metodo_pago", Json());
    Json log = Json::object();
    log["id"] = nuevoUuid();
    log["empresa_id"] = empresa;
    log["usuario_id"] = nullptr;
    log["tabla"] = "tickets";
    log["operacion"] = "cobrar";
    log["registro_id"] = fila.at("id");
    log["datos_extra"] = std::move(extra);
    log["dispositivo"] = dispositivo ? Json(*dispositivo) : Json();
    b.insertar("operaciones_log", log, false);
}

Json cobrarTicket(SqliteBackend &b, const Json &params, const std::string &) {
    // Arguments are read in order, as the hosted engine converts them before running.
    const Parametros p(params);
    const std::string empresa = p.uuid("p_empresa_id");
    const Json &ticket = p.valor("p_ticket");
    if (ticket.is_null()) Parametros::falta("p_ticket");
    if (!ticket.is_object())
        throw BackendError(codigos::valorInvalido, "El ticket debe ser un objeto JSON");
    const std::string prefijo = p.texto("p_prefijo_numero");
    const auto serie = p.uuidOpcional("p_serie_id");
    const auto mesa = p.textoOpcional("p_mesa_doc_id");
    const auto pedido = p.uuidOpcional("p_pedido_id");
    const auto version = p.uuidOpcional("p_version");
    const auto dispositivo = p.textoOpcional("p_dispositivo");
    const std::string id = Parametros(ticket).uuid("id");

    Json respuesta = Json::object();
    respuesta["ya_cobrada"] = false;
    const Json guardado = b.seleccionar(Query("tickets").eq("id", id).limitTo(1));
    if (!guardado.empty()) {
        if (guardado.at(0).value("empresa_id", Json()) != Json(empresa))
            throw BackendError("42501", "El ticket es de otra empresa", "ticket " + id);
        respuesta["ticket"] = guardado.at(0);
        return respuesta;
    }
    if (!reclamar(b, empresa, mesa, pedido, version)) {
        respuesta["ya_cobrada"] = true;
        respuesta["ticket"] = nullptr;
        return respuesta;
    }

    const long long numero = numerar(b, empresa, serie, id);
    Json fila = ticket;
    fila["id"] = id;
    fila["empresa_id"] = empresa;
    fila["numero"] = prefijo + conCeros(numero);
    fila["numero_correlativo"] = numero;
    if (verifactuActivo(b, empresa)) fila["verifactu_estado_envio"] = "pendiente";
    comprobarImportes(fila);
    b.insertar("tickets", fila, false);
    const Json escrito = b.seleccionar(Query("tickets").eq("id", id)).at(0);
    enlazarTaller(b, empresa, escrito);

    Json caja = Json::object();
    caja["p_empresa_id"] = empresa;
    caja["p_total"] = escrito.value("total", Json(0.0));
    caja["p_metodo"] = escrito.value("metodo_pago", Json("efectivo"));
    caja["p_ticket_id"] = id;
    rpcIncrementarCaja(b, caja);

    for (const auto &[producto, cantidad] : vendidas(escrito.value("lineas", Json()))) {
        if (!esUuid(producto)) continue;
        Json stock = Json::object();
        stock["p_empresa_id"] = empresa;
        stock["p_producto_id"] = producto;
        stock["p_cantidad"] = cantidad;
        rpcMoverStock(b, stock);
    }
    registrarOperacion(b, empresa, escrito, dispositivo);
    respuesta["ticket"] = escrito;
    return respuesta;
}

// A workshop job lets go of the ticket that charged it only once that ticket has been
// refunded (a rectifying ticket of the company names it): clearing the link by hand would
// let the job be charged again, with a second tax record. The hosted engine keeps the same
// rule (0088_trabajo_suelto_solo_reembolsado.sql).
Disparadores disparadoresCobroTaller() {
    Disparadores d;
    for (const TablaTaller &t : kTablasTaller) {
        const std::string nombre = std::string("_qx_taller_") + t.tabla + "_suelto";
        d[nombre] = "CREATE TRIGGER " + nombre + " BEFORE UPDATE OF ticket_id ON " + t.tabla +
                    " WHEN OLD.ticket_id IS NOT NULL AND NEW.ticket_id IS NOT OLD.ticket_id AND "
                    "NOT EXISTS (SELECT 1 FROM tickets t WHERE t.empresa_id = OLD.empresa_id AND "
                    "t.ticket_rectificado_id = OLD.ticket_id) BEGIN SELECT RAISE(ABORT, 'P0001|" +
                    t.sinDevolver + "'); END";
    }
    return d;
}

}  // namespace

void registrarRpcsCobro(SqliteBackend &backend) {
    backend.registrarRpc("cobrar_ticket", cobrarTicket);
}

void instalarCobroTaller(BaseDatos &db, const Esquema &esquema) {
    for (const TablaTaller &t : kTablasTaller)
        if (!esquema.tabla(t.tabla)) return;
    if (!esquema.tabla("tickets")) return;
    BaseDatos::Transaccion tx(db);
    rehacerDisparadores(db, disparadoresCobroTaller(), disparadoresConPrefijo(db, "_qx_taller_"));
    tx.confirmar();
}

}  // namespace qx::sqlite

// The charge RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations/0009_cocina.sql, 0022_reintentos_seguros.sql):
//
//   cobrar_mesa(p_empresa_id, p_doc_id, p_version)
//   cobrar_pedido(p_empresa_id, p_pedido_id, p_version)
//       claim an open table (by its doc_id) or order for one device's charge, and
//       remove its kitchen row in the same step, so that it can never be claimed twice.
//       p_version is the version of the row the device's sale was loaded from, or null
//       when the sale had no row (a table picked as free, an order just made).
//         row at p_version                -> removed, true
//         no row, p_version given         -> false (charged or removed elsewhere)
//         no row, no p_version            -> true (nothing to remove)
//         row, at another version or none -> refused (P0001), nothing changed: the
//                                            table or order changed on another device
//   incrementar_caja(p_empresa_id, p_total, p_metodo, p_ticket_id)
//       adds one sale to the company's till totals (total_ventas, num_tickets and the
//       method's entries of totales_por_metodo and tickets_por_metodo); the till row is
//       made, closed, when the company has none. A negative p_total is a refund handed
//       back (0066_devoluciones_en_caja.sql): it lowers the method's amount and is counted
//       in total_devoluciones and num_devoluciones, not in the sales. An amount that is not a
//       finite number below 1e9 is refused (22023, 0075_turno_de_caja_tickets.sql). Answers the
//       till row. With p_ticket_id (0022_reintentos_seguros.sql) a ticket is added once:
//       caja_tickets keeps the tickets added, in the same transaction, and a repeated call for one
//       of them answers the till row unchanged.
//
// Each runs inside the RPC's immediate transaction, so two processes sharing the file
// take turns: the second claim of one row finds it gone.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"

#include <QString>

namespace qx::sqlite {

namespace {

std::string requerido(std::optional<std::string> v, const char *nombre) {
    if (!v) Parametros::falta(nombre);
    return *v;
}

struct Clave {
    const char *tabla;
    const char *columna;  // the row's key within its company
    const char *parametro;
    bool uuid;            // the key is a uuid
    const char *abierta;  // refusals
    const char *cambiada;
};

const Clave kMesa{"cocina_mesas",
                  "doc_id",
                  "p_doc_id",
                  false,
                  "La mesa está abierta en otro equipo",
                  "La mesa ha cambiado en otro equipo"};
const Clave kPedido{"cocina_pedidos",
                    "id",
                    "p_pedido_id",
                    true,
                    "El pedido está abierto en otro equipo",
                    "El pedido ha cambiado en otro equipo"};

Json cobrar(const Clave &k, SqliteBackend &b, const Json &params) {
    // Arguments are read in order, as the hosted engine converts them before running.
    const Parametros p(params);
    const auto empresa = p.uuidOpcional("p_empresa_id");
    const auto clave = k.uuid ? p.uuidOpcional(k.parametro) : p.textoOpcional(k.parametro);
    const auto version = p.uuidOpcional("p_version");
    const std::string empresaId = requerido(empresa, "p_empresa_id");
    const std::string id = requerido(clave, k.parametro);

    const Query donde = Query(k.tabla, "version").eq("empresa_id", empresaId).eq(k.columna, id);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) return !version.has_value();
    const Json &actual = filas.at(0).at("version");
    if (!version) throw BackendError(codigos::lanzadoPorRpc, k.abierta);
    const std::string guardada =
        actual.is_string()
            ? QString::fromStdString(actual.get<std::string>()).toLower().toStdString()
            : "";
    if (guardada != *version) throw BackendError(codigos::lanzadoPorRpc, k.cambiada);
    b.borrar(donde, false);
    return true;
}

Json cobrarMesa(SqliteBackend &b, const Json &params, const std::string &) {
    return cobrar(kMesa, b, params);
}
Json cobrarPedido(SqliteBackend &b, const Json &params, const std::string &) {
    return cobrar(kPedido, b, params);
}

Json incrementarCaja(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const auto empresa = p.uuidOpcional("p_empresa_id");
    const auto total = p.realOpcional("p_total");
    const auto metodo = p.textoOpcional("p_metodo");
    const auto ticket = p.uuidOpcional("p_ticket_id");
    const std::string empresaId = requerido(empresa, "p_empresa_id");
    if (!total) Parametros::falta("p_total");
    const std::string m = requerido(metodo, "p_metodo");
    const double importe = *total;
    if (!esCifraValida(importe))
        throw BackendError(codigos::importeNoValido, "Importe no válido para la caja");

    const Query donde = Query("cajas").eq("empresa_id", empresaId);
    Json filas = b.seleccionar(donde);
    if (filas.empty()) {
        b.insertar("cajas",
                   Json{{"id", nuevoUuid()}, {"empresa_id", empresaId}, {"abierta", false}}, false);
        filas = b.seleccionar(donde);
    }
    const bool abierta = filas.at(0).value("abierta", Json()) == Json(true);
    if (ticket) {
        // A ticket already added leaves the till as it stands; one added is kept with the
        // shift open then (0075_turno_de_caja_tickets.sql).
        const Query contado =
            Query("caja_tickets", "ticket_id").eq("empresa_id", empresaId).eq("ticket_id", *ticket);
        if (!b.seleccionar(contado).empty()) return filas.at(0);
        b.insertar(
            "caja_tickets",
            Json{{"id", nuevoUuid()},
                 {"empresa_id", empresaId},
                 {"ticket_id", *ticket},
                 {"total", importe},
                 {"metodo", m},
                 {"caja_id", abierta ? filas.at(0).value("caja_session_id", Json()) : Json()}},
            false);
    }
    const Json &caja = filas.at(0);
    auto numeroDe = [](const Json &v) { return v.is_number() ? v.get<double>() : 0.0; };
    auto objetoDe = [&caja](const char *columna) {
        const auto it = caja.find(columna);
        return it != caja.end() && it->is_object() ? *it : Json::object();
    };
    Json totales = objetoDe("totales_por_metodo");
    Json tickets = objetoDe("tickets_por_metodo");
    auto contar = [&](const Json &v) { return static_cast<long long>(numeroDe(v)) + 1; };
    // The method's amount is what it took in: a refund handed back lowers it.
    totales[m] = numeroDe(totales.value(m, Json())) + importe;
    Json valores = Json::object();
    if (importe < 0) {
        valores["total_devoluciones"] =
            numeroDe(caja.value("total_devoluciones", Json())) + importe;
        valores["num_devoluciones"] = contar(caja.value("num_devoluciones", Json()));
    } else {
        tickets[m] = contar(tickets.value(m, Json()));
        valores["total_ventas"] = numeroDe(caja.value("total_ventas", Json())) + importe;
        valores["num_tickets"] = contar(caja.value("num_tickets", Json()));
    }
    valores["totales_por_metodo"] = std::move(totales);
    valores["tickets_por_metodo"] = std::move(tickets);
    b.actualizar(donde, valores, false);
    return b.seleccionar(donde).at(0);
}

}  // namespace

Json rpcCobrarMesa(SqliteBackend &b, const Json &params) { return cobrarMesa(b, params, ""); }
Json rpcCobrarPedido(SqliteBackend &b, const Json &params) { return cobrarPedido(b, params, ""); }
Json rpcIncrementarCaja(SqliteBackend &b, const Json &params) {
    return incrementarCaja(b, params, "");
}

void registrarRpcsCocina(SqliteBackend &backend) {
    backend.registrarRpc("cobrar_mesa", cobrarMesa);
    backend.registrarRpc("cobrar_pedido", cobrarPedido);
    backend.registrarRpc("incrementar_caja", incrementarCaja);
}

}  // namespace qx::sqlite

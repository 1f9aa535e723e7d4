// The stock RPC of the embedded backend, with the same contract as the hosted engine's
// (backend/supabase/migrations/0005_verifactu_stock.sql):
//   mover_stock(p_empresa_id, p_producto_id, p_cantidad, p_restaurar, p_stock_nuevo,
//               p_referencia)
//   reponer_stock(p_empresa_id, p_producto_id, p_cantidad)
//                                          (backend/supabase/migrations/0045_reponer_stock.sql)
// A quantity or new stock that is not a finite number below 1e9 is refused (22023,
// backend/supabase/migrations/0074_cifras_finitas.sql). Each runs inside the RPC's
// immediate transaction.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"

#include <cmath>

namespace qx::sqlite {

namespace {

// A stock change to record: the movement's type and quantity, the stock before and
// after, and its record (the column is written only when the change names one, even
// null).
struct CambioStock {
    const char *tipo;
    double cantidad, antes, despues;
    std::optional<Json> referencia;
};

// Writes the new stock of the product `donde` selects and its movement row; the answer
// [{stock_antes, stock_despues}].
Json escribirCambioStock(SqliteBackend &b, const Query &donde, const std::string &empresaId,
                         const std::string &producto, const CambioStock &c) {
    Json valores = Json::object();
    valores["stock_actual"] = c.despues;
    b.actualizar(donde, valores, false);

    Json mov = Json::object();
    mov["id"] = nuevoUuid();
    mov["empresa_id"] = empresaId;
    mov["producto_id"] = producto;
    mov["tipo"] = c.tipo;
    mov["cantidad"] = c.cantidad;
    mov["stock_antes"] = c.antes;
    mov["stock_despues"] = c.despues;
    if (c.referencia) mov["referencia"] = *c.referencia;
    b.insertar("stock_movimientos", mov, false);

    Json fila = Json::object();
    fila["stock_antes"] = c.antes;
    fila["stock_despues"] = c.despues;
    return Json::array({fila});
}

// One product's stock change with its movement row, in the RPC's transaction: a sale
// lowers the stock (never below zero), a return (p_restaurar) raises it, and
// p_stock_nuevo sets it (restocking, of any product of the company; the movement is
// the difference from the stock found). With p_referencia (the id of the record that
// moves the stock) the change is made once: a product that already has a movement of
// that record is left as it is and its movement answered. Returns
// [{stock_antes, stock_despues}], or [] when the product is not the company's or (sales
// and returns) does not control stock.
Json moverStock(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const std::string producto = p.texto("p_producto_id");
    const auto pedidaOpcional = p.realOpcional("p_cantidad");
    const bool restaurar = p.booleanoOpcional("p_restaurar", false);
    const auto nuevoOpcional = p.realOpcional("p_stock_nuevo");
    const std::optional<std::string> referencia = p.textoOpcional("p_referencia");
    if (!pedidaOpcional && !nuevoOpcional) Parametros::falta("p_cantidad");
    const bool fijar = nuevoOpcional.has_value();
    const double nuevo = nuevoOpcional.value_or(0.0);
    const double pedida = fijar ? 0.0 : *pedidaOpcional;
    if (!esCifraValida(pedidaOpcional.value_or(0.0)) || !esCifraValida(nuevo))
        throw BackendError(codigos::importeNoValido, "Cantidad no válida para el stock");
    if (!esUuid(producto)) return Json::array();

    Query donde("productos", "stock_actual, control_stock");
    donde.eq("id", producto).eq("empresa_id", empresaId);
    const Json filas = b.seleccionar(donde);
    if (filas.empty() || (!fijar && filas.at(0).value("control_stock", Json()) != Json(true)))
        return Json::array();
    if (referencia) {
        Query hecho("stock_movimientos", "stock_antes, stock_despues");
        hecho.eq("empresa_id", empresaId).eq("producto_id", producto).eq("referencia", *referencia);
        hecho.limitTo(1);
        const Json ya = b.seleccionar(hecho);
        if (!ya.empty()) return ya;
    }
    const Json &actual = filas.at(0).at("stock_actual");
    const double antes = actual.is_number() ? actual.get<double>() : 0.0;
    double despues = 0;
    double cantidad = pedida;
    if (fijar) {
        despues = nuevo;
        cantidad = despues - antes;
    } else {
        despues = restaurar ? antes + cantidad : antes - cantidad;
        if (!restaurar && despues < 0) despues = 0;
    }
    const char *tipo = fijar ? "reposicion" : restaurar ? "rectificativa" : "venta";
    return escribirCambioStock(
        b, donde, empresaId, producto,
        {tipo, cantidad, antes, despues, referencia ? Json(*referencia) : Json()});
}

// Restocking: raises the stored stock of one product of the company by p_cantidad (more
// than zero) in one step and records the "reposicion" movement from the stock found to the
// stock written. Returns [{stock_antes, stock_despues}], or [] when the product is not
// the company's.
Json reponerStock(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string empresaId = p.uuid("p_empresa_id");
    const std::string producto = p.texto("p_producto_id");
    const auto leida = p.realOpcional("p_cantidad");
    if (!leida) Parametros::falta("p_cantidad");
    const double cantidad = *leida;
    // NaN is taken as above every number, as the hosted engine orders it.
    if (!(cantidad > 0) && !std::isnan(cantidad))
        throw BackendError("22023", "La cantidad a reponer debe ser mayor que cero");
    if (!esCifraValida(cantidad))
        throw BackendError(codigos::importeNoValido, "Cantidad no válida para el stock");
    if (!esUuid(producto)) return Json::array();

    Query donde("productos", "stock_actual");
    donde.eq("id", producto).eq("empresa_id", empresaId);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) return Json::array();
    const Json &actual = filas.at(0).at("stock_actual");
    const double antes = actual.is_number() ? actual.get<double>() : 0.0;
    const double despues = antes + cantidad;
    return escribirCambioStock(b, donde, empresaId, producto,
                               {"reposicion", cantidad, antes, despues, std::nullopt});
}

}  // namespace

Json rpcMoverStock(SqliteBackend &b, const Json &params) { return moverStock(b, params, ""); }

void registrarRpcsStock(SqliteBackend &backend) {
    backend.registrarRpc("mover_stock", moverStock);
    backend.registrarRpc("reponer_stock", reponerStock);
}

}  // namespace qx::sqlite

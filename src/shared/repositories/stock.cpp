/*
 * Turns the quantities of a sale or of one record into stock changes of the company's products.
 * Both ways in go through moverStockProductos, which merges the keys by product, reads which of
 * those products control their stock and asks the RPC for one change each. They differ in the
 * reference sent along and in what a failure does: a sale logs it, a record passes it on to the
 * caller. logMovimientoStock stands apart and only writes a movement row.
 */
#include "shared/repositories/stock.h"

#include "core/util/categorias_log.h"
#include "core/util/uuid.h"

#include <optional>
#include <vector>

namespace qx {

namespace {

// Lines with chosen modifiers carry "productId_suffix": they count for the product.
std::map<std::string, double> cantidadesPorProductoStock(const std::map<std::string, double> &c) {
    // Only the text after the last underscore is cut off: "p1_a" with 2, "p1_b" with 1 and "p1"
    // with 1 add up to 4 for "p1". An empty key is dropped.
    std::map<std::string, double> porProducto;
    for (const auto &[clave, cantidad] : c) {
        if (clave.empty()) continue;
        const auto corte = clave.rfind('_');
        const std::string id = corte == std::string::npos ? clave : clave.substr(0, corte);
        porProducto[id] += cantidad;
    }
    return porProducto;
}

// One mover_stock call per stock-controlled product of the company; failures reach the
// caller.
QCoro::Task<void> moverStockProductos(Backend &backend, std::map<std::string, double> cantidades,
                                      std::string empresaId, bool restaurar,
                                      std::optional<std::string> referencia) {
    if (cantidades.empty() || empresaId.empty()) co_return;
    std::map<std::string, double> porProducto = cantidadesPorProductoStock(cantidades);
    // Free lines ("taller-…") can name no product: they are left out of the query,
    // whose id column only takes uuids.
    Json ids = Json::array();
    for (const auto &[id, cantidad] : porProducto)
        if (esUuid(id)) ids.push_back(id);
    // With free lines alone there is nothing to look up, so neither the query nor any RPC call is
    // made.
    if (ids.empty()) co_return;

    Query consulta = Query("productos", "id, stock_actual, control_stock")
                         .eq("empresa_id", empresaId)
                         .in("id", ids);
    const Json filas = co_await backend.select(std::move(consulta));
    for (const Json &fila : filas) {
        // Only a JSON true counts: a product whose column is false, null or absent keeps its
        // stock.
        if (fila.value("control_stock", Json()) != Json(true)) continue;
        const std::string id = fila.at("id").get<std::string>();
        Json params = Json::object();
        params["p_empresa_id"] = empresaId;
        params["p_producto_id"] = id;
        params["p_cantidad"] = porProducto[id];
        params["p_restaurar"] = restaurar;
        // For a sale the key is left out of the parameters, not sent as null.
        if (referencia) params["p_referencia"] = *referencia;
        // The calls run one after another and are not one unit: when the third raises, the first
        // two stay done and the rest are not tried.
        co_await backend.rpc("mover_stock", std::move(params));
    }
}

}  // namespace

QCoro::Task<void> actualizarStockPorVenta(Backend &backend,
                                          std::map<std::string, double> cantidades,
                                          std::string empresaId, bool restaurar) {
    try {
        co_await moverStockProductos(backend, std::move(cantidades), std::move(empresaId),
                                     restaurar, std::nullopt);
    } catch (const std::exception &e) {
        qCWarning(lcStock).noquote() << "Error actualizando stock:" << QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> moverStockDeRegistro(Backend &backend, std::map<std::string, double> cantidades,
                                       std::string empresaId, std::string referencia,
                                       bool restaurar) {
    co_await moverStockProductos(backend, std::move(cantidades), std::move(empresaId), restaurar,
                                 std::move(referencia));
}

QCoro::Task<void> logMovimientoStock(Backend &backend, std::string empresaId,
                                     std::string productoId, std::string tipo, double cantidad,
                                     double stockAntes, double stockDespues) {
    try {
        Json fila = Json::object();
        fila["empresa_id"] = empresaId;
        fila["producto_id"] = productoId;
        fila["tipo"] = tipo;
        fila["cantidad"] = cantidad;
        fila["stock_antes"] = stockAntes;
        fila["stock_despues"] = stockDespues;
        co_await backend.insert("stock_movimientos", std::move(fila));
    } catch (...) {
    }
}

}  // namespace qx

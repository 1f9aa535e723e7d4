#pragma once
// Stock kept in step with sales. A sale lowers the stock of its stock-controlled
// products (never below zero), a rectification puts it back, and every change leaves a
// `stock_movimientos` row with the stock before and after it.
//
// Each product's change is one call of the RPC mover_stock, which reads, writes and
// logs the movement in one transaction: two devices selling the same product at once
// both count, and each movement row holds the values of its own change.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <map>
#include <string>

namespace qx {

// Lowers (or with `restaurar` raises) the stock of the products in `cantidades`
// (product id -> quantity). A key "id_suffix" counts for the product "id"; keys that
// name no product of the company are skipped. Never fails: a backend error stops the
// remaining products and is logged as a warning under qx.stock.
QCoro::Task<void> actualizarStockPorVenta(Backend &backend,
                                          std::map<std::string, double> cantidades,
                                          std::string empresaId, bool restaurar = false);

// The stock change of one record (a rectifying ticket, an invoice), keyed by its id
// `referencia`: a product whose movement of this record is already written is not moved
// again, so a repeated step never moves the stock twice. Unlike actualizarStockPorVenta
// a failure reaches the caller (the step is then tried again with the same id).
QCoro::Task<void> moverStockDeRegistro(Backend &backend, std::map<std::string, double> cantidades,
                                       std::string empresaId, std::string referencia,
                                       bool restaurar);

// Inserts one movement row (restocking writes its own); any failure is dropped.
QCoro::Task<void> logMovimientoStock(Backend &backend, std::string empresaId,
                                     std::string productoId, std::string tipo, double cantidad,
                                     double stockAntes, double stockDespues);

}  // namespace qx

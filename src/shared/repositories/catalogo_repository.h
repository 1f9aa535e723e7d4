#pragma once
// The catalogue of one company: products and families, read as realtime lists filtered
// and sorted on the device, and written by id within the company.

#include "core/backend/backend.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// The families and active products delivered together to the sales screens.
struct CatalogoData {
    std::vector<Familia> familias;
    std::vector<Producto> productos;
};

// controlStock, a minimum above zero, and the stock at or below it.
bool stockBajo(const Producto &p);
// Stock-controlled products, low-stock ones first, then by name (character codes).
std::vector<Producto> ordenarPorStock(std::vector<Producto> productos);
// The low-stock products of a list, in its order.
std::vector<Producto> soloStockBajo(const std::vector<Producto> &productos);

class ProductoRepository {
public:
    ProductoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    struct Filtro {
        std::optional<std::string> tipo;  // "producto" when none; "todos" for any type
        std::optional<std::string> familiaId;
        std::optional<std::string> busqueda;
    };
    std::unique_ptr<Flujo<std::vector<Producto>>> streamProductos(Filtro filtro = {});
    // The filtering of one emitted list of rows.
    static std::vector<Producto> filtrar(const Json &filas, const Filtro &filtro);

    QCoro::Task<int> contarActivos();
    // The active product of the company whose code is `codigo` without surrounding blanks.
    QCoro::Task<std::optional<Producto>> buscarPorCodigo(std::string codigo);
    QCoro::Task<void> crear(Producto producto);
    // Writes the product's row but its stock, which only sales, returns and
    // actualizarStock change (a stale copy must not undo a sale made meanwhile).
    QCoro::Task<void> actualizar(Producto producto);
    // Sets the product's stock through the locked stock procedure, which also records the
    // movement ("reposicion") from the stock it finds to `stock`.
    QCoro::Task<void> actualizarStock(std::string productoId, double stock);
    QCoro::Task<void> borrar(std::string productoId);

private:
    Backend &backend_;
    std::string empresaId_;
};

class FamiliaRepository {
public:
    FamiliaRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Ordered by `orden`, highest first.
    std::unique_ptr<Flujo<std::vector<Familia>>> streamFamilias();
    QCoro::Task<void> crear(Familia familia);
    QCoro::Task<void> actualizar(Familia familia);
    // The family's products are not touched.
    QCoro::Task<void> borrar(std::string familiaId);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

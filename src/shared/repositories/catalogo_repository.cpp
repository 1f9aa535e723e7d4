/*
 * Reads and writes the products and families of one company, and picks and orders products by
 * their stock. The live lists receive whole rows and convert them in memory on each delivery,
 * while single reads and writes put their conditions in the query. Updates and removals name both
 * the id and the company, so an id of another company matches no row. Stock has its own path
 * through actualizarStock, because actualizar leaves that column out.
 */
#include "shared/repositories/catalogo_repository.h"

#include "core/util/json_lectura.h"
#include "core/util/texto.h"

#include <QString>

#include <algorithm>

namespace qx {

namespace {

// `texto` must already be in lower case, as only the field is converted here. An absent field
// never matches.
bool contiene(const std::optional<std::string> &campo, const std::string &texto) {
    return campo && minusculas(*campo).find(texto) != std::string::npos;
}

}  // namespace

// A minimum of 0 turns the warning off. Reaching the minimum already counts as low: with a minimum
// of 5, a stock of 5 is low and 6 is not.
bool stockBajo(const Producto &p) {
    return p.controlStock && p.stockMinimo > 0 && p.stockActual <= p.stockMinimo;
}

// Drops products without stock control, then puts the low ones first and sorts by name within each
// group. Names are compared byte by byte, so "Zumo" comes before "agua".
std::vector<Producto> ordenarPorStock(std::vector<Producto> productos) {
    std::vector<Producto> r;
    for (auto &p : productos)
        if (p.controlStock) r.push_back(std::move(p));
    std::stable_sort(r.begin(), r.end(), [](const Producto &a, const Producto &b) {
        const bool ba = stockBajo(a), bb = stockBajo(b);
        // The names decide only when both products are low or both are not; this keeps the order
        // consistent, as the sort requires.
        if (ba != bb) return ba;
        return a.nombre < b.nombre;
    });
    return r;
}

std::vector<Producto> soloStockBajo(const std::vector<Producto> &productos) {
    std::vector<Producto> r;
    for (const auto &p : productos)
        if (stockBajo(p)) r.push_back(p);
    return r;
}

std::vector<Producto> ProductoRepository::filtrar(const Json &filas, const Filtro &filtro) {
    if (!filas.is_array()) throw ErrorTipo("", "Se esperaba una lista de filas de productos");
    const std::string tipo = filtro.tipo.value_or("producto");
    const std::string texto = filtro.busqueda ? minusculas(*filtro.busqueda) : std::string();
    std::vector<Producto> r;
    for (const Json &fila : filas) {
        // Only a JSON true passes: a missing value, null or the number 1 counts as inactive.
        // Checking before fromRow also means an inactive row that cannot be converted does not
        // break the list.
        if (fila.value("activo", Json()) != Json(true)) continue;
        Producto p = Producto::fromRow(fila);
        if (tipo != "todos" && p.tipo != tipo) continue;
        if (filtro.familiaId && p.familiaId != *filtro.familiaId) continue;
        // The text may be in the name, the description or the code. It is not trimmed here, so
        // spaces typed around it must match too.
        if (!texto.empty() && !(minusculas(p.nombre).find(texto) != std::string::npos ||
                                contiene(p.descripcion, texto) || contiene(p.codigo, texto)))
            continue;
        r.push_back(std::move(p));
    }
    return r;
}

// The stream itself selects only by company; type, family, text and active state are applied by
// filtrar on each delivery. The filter is captured by value because the stream outlives this call.
std::unique_ptr<Flujo<std::vector<Producto>>> ProductoRepository::streamProductos(Filtro filtro) {
    StreamSpec spec;
    spec.table = "productos";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    return std::make_unique<Flujo<std::vector<Producto>>>(
        backend_.stream(spec), [filtro](const Json &filas) { return filtrar(filas, filtro); });
}

// Counts the rows that come back, asking only for their ids to keep the answer small.
QCoro::Task<int> ProductoRepository::contarActivos() {
    Query q = Query("productos", "id").eq("empresa_id", empresaId_).eq("activo", true);
    const Json filas = co_await backend_.select(std::move(q));
    co_return int(filas.size());
}

// Spaces around the code are removed first, as the comparison is exact. An inactive product is not
// found, and if several share the code the one returned is unspecified, since the query sets no
// order.
QCoro::Task<std::optional<Producto>> ProductoRepository::buscarPorCodigo(std::string codigo) {
    const std::string limpio = QString::fromStdString(codigo).trimmed().toStdString();
    Query q = Query("productos")
                  .eq("empresa_id", empresaId_)
                  .eq("activo", true)
                  .eq("codigo", limpio)
                  .limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) co_return std::nullopt;
    co_return Producto::fromRow(filas.at(0));
}

QCoro::Task<void> ProductoRepository::crear(Producto producto) {
    Json fila = producto.toRow(empresaId_);
    co_await backend_.insert("productos", std::move(fila));
}

QCoro::Task<void> ProductoRepository::actualizar(Producto producto) {
    Json fila = producto.toRow(empresaId_);
    // The product passed in may carry a stock read some time ago; writing it would undo movements
    // made since then.
    fila.erase("stock_actual");
    Query donde = Query("productos").eq("id", producto.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

// Passes on the stock figure as given; no difference from the present stock is worked out here.
QCoro::Task<void> ProductoRepository::actualizarStock(std::string productoId, double stock) {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_producto_id"] = productoId;
    params["p_stock_nuevo"] = stock;
    co_await backend_.rpc("mover_stock", std::move(params));
}

QCoro::Task<void> ProductoRepository::borrar(std::string productoId) {
    Query donde = Query("productos").eq("id", productoId).eq("empresa_id", empresaId_);
    co_await backend_.remove(std::move(donde));
}

std::unique_ptr<Flujo<std::vector<Familia>>> FamiliaRepository::streamFamilias() {
    StreamSpec spec;
    spec.table = "familias";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    // Unlike the products, the families are ordered by the stream, highest `orden` first, and the
    // conversion below keeps that order and every row.
    spec.order = OrderBy{"orden", false, std::nullopt};
    return std::make_unique<Flujo<std::vector<Familia>>>(
        backend_.stream(spec), [](const Json &filas) {
            if (!filas.is_array())
                throw ErrorTipo("", "Se esperaba una lista de filas de familias");
            std::vector<Familia> r;
            for (const Json &f : filas) r.push_back(Familia::fromRow(f));
            return r;
        });
}

QCoro::Task<void> FamiliaRepository::crear(Familia familia) {
    Json fila = familia.toRow(empresaId_);
    co_await backend_.insert("familias", std::move(fila));
}

// Writes the full row, with no column held back as actualizar does for a product's stock.
QCoro::Task<void> FamiliaRepository::actualizar(Familia familia) {
    Json fila = familia.toRow(empresaId_);
    Query donde = Query("familias").eq("id", familia.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

// Removes only the family's own row; nothing here moves or removes the products that belong to it.
QCoro::Task<void> FamiliaRepository::borrar(std::string familiaId) {
    Query donde = Query("familias").eq("id", familiaId).eq("empresa_id", empresaId_);
    co_await backend_.remove(std::move(donde));
}

}  // namespace qx

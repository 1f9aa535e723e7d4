/*
 * Fills a company with the data of a sample bar: its settings, four product families and a small
 * catalogue. The seeding is a coroutine that awaits each write before starting the next, and
 * prepararBarDemo() blocks until it ends. Families go in before products, because each product
 * stores the id generated for its family. Ids are new on every run, so seeding the same company
 * twice adds a second set of families and products.
 */
#include "app/demo_bar.h"

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace qx {

namespace {

struct ProductoDemoBar {
    const char *nombre;
    double precio;
    // Position in the `familias` list of sembrarBarDemo(), counted from 0: 3 is "Tapas".
    // Reordering that list moves the products to other families.
    int familia;
    const char *unidad = "unidad";
    const char *codigo = nullptr;
    // Each option's name and what it adds to the price; 0 leaves the price as it is.
    std::vector<std::pair<const char *, double>> opciones = {};
    double stock = -1;  // below zero: no stock control
    double minimo = 0;
};

// `empresaId` is taken by value so that the coroutine keeps its own copy across suspensions;
// `backend` is a reference and must outlive the task.
QCoro::Task<void> sembrarBarDemo(Backend &backend, std::string empresaId) {
    Json ajustes = Json::object();
    ajustes["nombre_empresa"] = "Bar Demo";
    ajustes["nombre_fiscal"] = "Bar Demo S.L.";
    ajustes["cif"] = "B12345674";
    ajustes["direccion"] = "Calle Mayor 12";
    ajustes["cp"] = "28013";
    ajustes["poblacion"] = "Madrid";
    ajustes["provincia"] = "Madrid";
    ajustes["telefono"] = "910000000";
    ajustes["tipo_negocio"] = "restaurante";
    ajustes["tpv_mesas"] = true;
    ajustes["mesas_interior"] = 8;
    ajustes["mesas_terraza"] = 6;
    // The catalogue has products with bar codes: the code and scanner field is on.
    ajustes["tpv_codigo_busqueda"] = true;
    // This is an update, so the company's config row must already exist; crearEmpresa() inserts
    // it.
    Query config = Query("config").eq("empresa_id", empresaId);
    co_await backend.update(std::move(config), std::move(ajustes));

    const std::vector<std::tuple<const char *, std::uint32_t, const char *>> familias = {
        {"Bebidas", 0xFF185FA5, "refresco"},
        {"Cafés", 0xFFB07D04, "cafe"},
        {"Cervezas", 0xFFE8533A, "cerveza"},
        {"Tapas", 0xFF1A916E, "pincho"}};
    std::vector<std::string> ids;
    // Counts down from the number of families: "Bebidas" gets 4 and "Tapas" gets 1.
    std::int64_t orden = std::int64_t(familias.size());
    for (const auto &[nombre, color, icono] : familias) {
        Familia f;
        f.id = nuevoUuid();
        f.nombre = nombre;
        f.color = color;
        f.iconId = std::string(icono);
        f.orden = orden--;
        ids.push_back(f.id);
        Json fila = f.toRow(empresaId);
        co_await backend.insert(std::string("familias"), std::move(fila));
    }
    const std::vector<ProductoDemoBar> productos = {
        {"Agua mineral", 1.50, 0, "unidad", "8412345678905", {}, 48, 12},
        {"Refresco de cola", 2.20, 0, "unidad", nullptr, {{"Con hielo", 0}, {"Con limón", 0}}},
        {"Café solo", 1.30, 1, "unidad", nullptr, {{"Descafeinado", 0}, {"Con hielo", 0}}},
        {"Café con leche",
         1.50,
         1,
         "unidad",
         nullptr,
         {{"Leche de avena", 0.20}, {"Leche sin lactosa", 0}}},
        {"Cortado", 1.40, 1},
        {"Caña", 1.80, 2},
        {"Tercio", 2.50, 2, "unidad", nullptr, {}, 24, 6},
        {"Patatas bravas",
         4.50,
         3,
         "unidad",
         nullptr,
         {{"Sin picante", 0}, {"Extra de alioli", 0.50}}},
        {"Pincho de tortilla",
         2.80,
         3,
         "unidad",
         nullptr,
         {{"Con cebolla", 0}, {"Sin cebolla", 0}}},
        {"Croquetas caseras", 6.00, 3},
        {"Jamón ibérico al corte", 60.00, 3, "peso", nullptr, {}, 3.5, 1},
    };
    for (const ProductoDemoBar &d : productos) {
        Producto p;
        p.id = nuevoUuid();
        p.nombre = d.nombre;
        p.precio = d.precio;
        // at() throws when a row of the table names a family outside 0 to 3, instead of reading
        // past the end of `ids`.
        p.familiaId = ids.at(std::size_t(d.familia));
        p.iva = 10;
        p.unidadMedida = d.unidad;
        // The null test matters, since building a std::string from a null pointer is undefined; a
        // product without a code keeps the model's default.
        if (d.codigo) p.codigo = std::string(d.codigo);
        for (const auto &[nombre, extra] : d.opciones)
            p.opciones.push_back(OpcionProducto{nuevoUuid(), nombre, false, extra});
        // Zero counts as controlled stock. "Agua mineral" (48) is controlled with 48 units, while
        // "Cortado", left at -1, is not controlled and stores 0 rather than the marker.
        p.controlStock = d.stock >= 0;
        p.stockActual = d.stock >= 0 ? d.stock : 0;
        p.stockMinimo = d.minimo;
        Json fila = p.toRow(empresaId);
        co_await backend.insert(std::string("productos"), std::move(fila));
    }
}

}  // namespace

void prepararBarDemo(Backend &backend, const std::string &empresaId) {
    // Runs an event loop until the task finishes, so other events may be handled before this
    // returns.
    QCoro::waitFor(sembrarBarDemo(backend, empresaId));
}

EmpresaCreada crearBarDemo(SqliteBackend &backend, const std::string &email,
                           const std::string &password, const std::string &nombre,
                           const std::string &pin) {
    EmpresaCreada creada = crearEmpresa(backend, email, password, nombre, pin);
    // Needs the company's rows in place. It sets the config's nombre_empresa to "Bar Demo"
    // whatever `nombre` was, and leaves the empresas row alone.
    prepararBarDemo(backend, creada.empresaId);
    return creada;
}

}  // namespace qx

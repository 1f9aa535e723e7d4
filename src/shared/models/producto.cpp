/*
 * Converts catalogue items and their modifiers between structs and JSON. fromRow reads the columns
 * and hands each element of the array to OpcionProducto::fromMap; toRow goes the other way through
 * toMap. Both readers start from a default-built struct and pass its own values as fallbacks, so
 * the defaults are set in the header alone.
 */
#include "shared/models/producto.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

namespace qx {

OpcionProducto OpcionProducto::fromMap(const Json &map) {
    OpcionProducto o;
    // A missing id stays "" here; unlike the parts of a chaptered budget, a modifier is not given
    // a random one.
    o.id = leerTexto(map, "id", o.id);
    o.nombre = leerTexto(map, "nombre", o.nombre);
    o.activaPorDefecto = leerBool(map, "activaPorDefecto", o.activaPorDefecto);
    o.precioExtra = leerReal(map, "precioExtra", o.precioExtra);
    return o;
}

Json OpcionProducto::toMap() const {
    Json m = Json::object();
    m["id"] = id;
    m["nombre"] = nombre;
    m["activaPorDefecto"] = activaPorDefecto;
    m["precioExtra"] = precioExtra;
    return m;
}

Json Producto::toRow(const std::string &empresaId) const {
    Json opcionesJson = Json::array();
    for (const auto &o : opciones) opcionesJson.push_back(o.toMap());

    // 18 is the number of members added below; keep it in step when a column is added.
    Json r = objetoPara(18);
    anadirNueva(r, "id", id);
    anadirNueva(r, "empresa_id", empresaId);
    anadirNueva(r, "familia_id", familiaId);
    anadirNueva(r, "nombre", nombre);
    anadirNueva(r, "descripcion", oNulo(descripcion));
    anadirNueva(r, "precio", precio);
    anadirNueva(r, "iva", iva);
    anadirNueva(r, "activo", activo);
    anadirNueva(r, "precio_editable", precioEditable);
    anadirNueva(r, "descripcion_editable", descripcionEditable);
    anadirNueva(r, "unidad_medida", unidadMedida);
    // The array is moved in to spare a copy, so opcionesJson must not be used after this.
    anadirNueva(r, "opciones", std::move(opcionesJson));
    anadirNueva(r, "codigo", oNulo(codigo));
    anadirNueva(r, "imagen_url", oNulo(imagenUrl));
    anadirNueva(r, "tipo", tipo);
    anadirNueva(r, "control_stock", controlStock);
    anadirNueva(r, "stock_actual", stockActual);
    anadirNueva(r, "stock_minimo", stockMinimo);
    return r;
}

Producto Producto::fromRow(const Json &row) {
    Producto p;
    // The reads run inside this wrapper because they work with column names ("familia_id"), while
    // an error has to name the field ("familiaId").
    nombrandoCampos([&] {
        p.id = idDeFila(row);
        p.nombre = leerTexto(row, "nombre", p.nombre);
        // Read without a fallback, so a missing text stays none and can be told from an empty one.
        p.descripcion = leerTexto(row, "descripcion");
        p.precio = leerReal(row, "precio", p.precio);
        p.familiaId = leerTexto(row, "familia_id", p.familiaId);
        p.imagenUrl = leerTexto(row, "imagen_url");
        p.iva = leerReal(row, "iva", p.iva);
        p.activo = leerBool(row, "activo", p.activo);
        p.precioEditable = leerBool(row, "precio_editable", p.precioEditable);
        p.descripcionEditable = leerBool(row, "descripcion_editable", p.descripcionEditable);
        // Modifiers keep the order of the stored array, and an error in one of them gives up the
        // whole product.
        for (const Json &opcion : leerLista(row, "opciones"))
            p.opciones.push_back(OpcionProducto::fromMap(comoObjeto(opcion, "opciones")));
        p.unidadMedida = leerTexto(row, "unidad_medida", p.unidadMedida);
        p.codigo = leerTexto(row, "codigo");
        p.tipo = leerTexto(row, "tipo", p.tipo);
        p.controlStock = leerBool(row, "control_stock", p.controlStock);
        p.stockActual = leerReal(row, "stock_actual", p.stockActual);
        p.stockMinimo = leerReal(row, "stock_minimo", p.stockMinimo);
    });
    return p;
}

std::vector<Producto> Producto::fromRows(const Json &rows) {
    // fromRow only throws, and leerFilas deals with the failed row; code that calls fromRow
    // directly has to handle ErrorTipo itself.
    return leerFilas(rows, "productos", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx

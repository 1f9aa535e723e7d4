#include "shared/models/producto.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

namespace qx {

OpcionProducto OpcionProducto::fromMap(const Json &map) {
    OpcionProducto o;
    o.id = leerTexto(map, "id", "");
    o.nombre = leerTexto(map, "nombre", "");
    o.activaPorDefecto = leerBool(map, "activaPorDefecto", false);
    o.precioExtra = leerReal(map, "precioExtra", 0);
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

Producto Producto::fromMap(std::string id, const Json &map) {
    Producto p;
    p.id = std::move(id);
    p.nombre = leerTexto(map, "nombre", "");
    p.descripcion = leerTexto(map, "descripcion");
    p.precio = leerReal(map, "precio", 0);
    p.familiaId = leerTexto(map, "familiaId", "");
    p.imagenUrl = leerTexto(map, "imagenUrl");
    p.iva = leerReal(map, "iva", 21);
    p.activo = leerBool(map, "activo", true);
    p.precioEditable = leerBool(map, "precioEditable", false);
    p.descripcionEditable = leerBool(map, "descripcionEditable", false);
    for (const Json &opcion : leerLista(map, "opciones"))
        p.opciones.push_back(OpcionProducto::fromMap(comoObjeto(opcion, "opciones")));
    p.unidadMedida = leerTexto(map, "unidadMedida", "unidad");
    p.codigo = leerTexto(map, "codigo");
    p.tipo = leerTexto(map, "tipo", "producto");
    p.controlStock = leerBool(map, "controlStock", false);
    p.stockActual = leerReal(map, "stockActual", 0);
    p.stockMinimo = leerReal(map, "stockMinimo", 0);
    return p;
}

Json Producto::toRow(const std::string &empresaId) const {
    Json opcionesJson = Json::array();
    for (const auto &o : opciones) opcionesJson.push_back(o.toMap());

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
    std::string id = idDeFila(row);
    // The column's value, or `porDefecto` when it is missing or null.
    const auto o = [&row](const char *columna, Json porDefecto) -> Json {
        const Json *v = buscarClave(row, columna);
        return v && !v->is_null() ? *v : porDefecto;
    };
    Json map = Json::object();
    map["familiaId"] = o("familia_id", nullptr);
    map["nombre"] = o("nombre", "");
    map["descripcion"] = o("descripcion", nullptr);
    map["precio"] = o("precio", 0);
    map["iva"] = o("iva", 21);
    map["activo"] = o("activo", true);
    map["precioEditable"] = o("precio_editable", false);
    map["descripcionEditable"] = o("descripcion_editable", false);
    map["unidadMedida"] = o("unidad_medida", "unidad");
    map["opciones"] = o("opciones", Json::array());
    map["codigo"] = o("codigo", nullptr);
    map["imagenUrl"] = o("imagen_url", nullptr);
    map["tipo"] = o("tipo", "producto");
    map["controlStock"] = o("control_stock", false);
    map["stockActual"] = o("stock_actual", 0);
    map["stockMinimo"] = o("stock_minimo", 0);
    return fromMap(std::move(id), map);
}

std::vector<Producto> Producto::fromRows(const Json &rows) {
    return leerFilas(rows, "productos", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx

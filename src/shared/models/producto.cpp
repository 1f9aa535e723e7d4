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

namespace {

// Where each of a product's fields is in a map (camelCase) and in a row of its table.
enum class CampoProducto {
    Nombre,
    Descripcion,
    Precio,
    FamiliaId,
    ImagenUrl,
    Iva,
    Activo,
    PrecioEditable,
    DescripcionEditable,
    Opciones,
    UnidadMedida,
    Codigo,
    Tipo,
    ControlStock,
    StockActual,
    StockMinimo,
    Cuantos
};
constexpr std::pair<const char *, const char *> kCamposProducto[int(CampoProducto::Cuantos)] = {
    {"nombre", "nombre"},
    {"descripcion", "descripcion"},
    {"precio", "precio"},
    {"familiaId", "familia_id"},
    {"imagenUrl", "imagen_url"},
    {"iva", "iva"},
    {"activo", "activo"},
    {"precioEditable", "precio_editable"},
    {"descripcionEditable", "descripcion_editable"},
    {"opciones", "opciones"},
    {"unidadMedida", "unidad_medida"},
    {"codigo", "codigo"},
    {"tipo", "tipo"},
    {"controlStock", "control_stock"},
    {"stockActual", "stock_actual"},
    {"stockMinimo", "stock_minimo"},
};

// The product in `j`, a row of its table when `deFila` (else a map); a missing or null
// value reads as its default.
Producto leerProducto(std::string id, const Json &j, bool deFila) {
    const auto k = [deFila](CampoProducto c) {
        return deFila ? kCamposProducto[int(c)].second : kCamposProducto[int(c)].first;
    };
    Producto p;
    p.id = std::move(id);
    p.nombre = leerTexto(j, k(CampoProducto::Nombre), "");
    p.descripcion = leerTexto(j, k(CampoProducto::Descripcion));
    p.precio = leerReal(j, k(CampoProducto::Precio), 0);
    p.familiaId = leerTexto(j, k(CampoProducto::FamiliaId), "");
    p.imagenUrl = leerTexto(j, k(CampoProducto::ImagenUrl));
    p.iva = leerReal(j, k(CampoProducto::Iva), 21);
    p.activo = leerBool(j, k(CampoProducto::Activo), true);
    p.precioEditable = leerBool(j, k(CampoProducto::PrecioEditable), false);
    p.descripcionEditable = leerBool(j, k(CampoProducto::DescripcionEditable), false);
    for (const Json &opcion : leerLista(j, k(CampoProducto::Opciones)))
        p.opciones.push_back(
            OpcionProducto::fromMap(comoObjeto(opcion, k(CampoProducto::Opciones))));
    p.unidadMedida = leerTexto(j, k(CampoProducto::UnidadMedida), "unidad");
    p.codigo = leerTexto(j, k(CampoProducto::Codigo));
    p.tipo = leerTexto(j, k(CampoProducto::Tipo), "producto");
    p.controlStock = leerBool(j, k(CampoProducto::ControlStock), false);
    p.stockActual = leerReal(j, k(CampoProducto::StockActual), 0);
    p.stockMinimo = leerReal(j, k(CampoProducto::StockMinimo), 0);
    return p;
}

}  // namespace

Producto Producto::fromMap(std::string id, const Json &map) {
    return leerProducto(std::move(id), map, false);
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

// Read straight from the row's columns, with no map in between; a wrong value is named by
// its field, as a map's would be.
Producto Producto::fromRow(const Json &row) {
    std::string id = idDeFila(row);
    try {
        return leerProducto(std::move(id), row, true);
    } catch (const ErrorTipo &e) {
        for (const auto &[campo, columna] : kCamposProducto) {
            if (e.clave() != columna || std::string_view(campo) == columna) continue;
            std::string mensaje = e.what();
            const std::string antes = std::string("'") + columna + "'";
            if (const auto at = mensaje.find(antes); at != std::string::npos)
                mensaje.replace(at, antes.size(), std::string("'") + campo + "'");
            throw ErrorTipo(campo, mensaje);
        }
        throw;
    }
}

std::vector<Producto> Producto::fromRows(const Json &rows) {
    return leerFilas(rows, "productos", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx

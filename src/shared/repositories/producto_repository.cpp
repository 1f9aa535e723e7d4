/*
 * Reads and writes one company's products, their stock and their photos through the backend. Lists
 * come in two ways: a live stream of the company's rows, narrowed here row by row, and pages or
 * counts worked out by backend procedures, whose answers are checked for shape before use. Stock
 * changes go through procedures of their own, and a general edit leaves the stock column out. A
 * change channel is made first, then subscribed, and finally handed back for removal; the two free
 * functions for this swallow failures, since the channel only adds notice of changes.
 */
#include "shared/repositories/producto_repository.h"

#include "core/util/json_lectura.h"
#include "core/util/texto.h"
#include "core/util/uuid.h"
#include "shared/repositories/pagina_lista.h"

#include <QString>

#include <algorithm>
#include <map>

namespace qx {

namespace {

// `texto` must already be in lower case, as only the field is converted here. A field without a
// value never matches.
bool contiene(const std::optional<std::string> &campo, const std::string &texto) {
    return campo && minusculas(*campo).find(texto) != std::string::npos;
}

// The length is passed apart so that a signature is compared as raw bytes. The size test comes
// first: "WEBP" at offset 8 needs at least 12 bytes, and a shorter file simply does not match.
bool fotoEmpiezaPor(const QByteArray &b, const char *firma, qsizetype n, qsizetype desde = 0) {
    return b.size() >= desde + n && b.mid(desde, n) == QByteArray(firma, n);
}

// A missing key reads as null, so missing, null and non-numeric values all give none; a number
// written as text is not converted.
std::optional<double> numeroOpcionalFila(const Json &fila, const char *clave) {
    const Json v = fila.value(clave, Json());
    if (v.is_number()) return v.get<double>();
    return std::nullopt;
}

std::optional<std::string> textoOpcionalFila(const Json &fila, const char *clave) {
    const Json v = fila.value(clave, Json());
    if (v.is_string()) return v.get<std::string>();
    return std::nullopt;
}

}  // namespace

// Checks go from cheap to specific: extension, emptiness, size, then the leading bytes, and the
// first that fails sets the message of the ErrorFoto. Only the start of the file is looked at; the
// image is not decoded, so a truncated picture with a good header passes.
FormatoFoto comprobarFotoProducto(const std::string &nombreArchivo, const QByteArray &bytes) {
    const auto punto = nombreArchivo.rfind('.');
    // "Foto.JPG" gives "jpg". A name without a dot gives an empty extension, which is not in the
    // table and is refused as an unsupported format.
    const std::string ext =
        punto == std::string::npos
            ? std::string()
            : QString::fromStdString(nombreArchivo.substr(punto + 1)).toLower().toStdString();
    static const std::map<std::string, std::string> tipos = {{"jpg", "image/jpeg"},
                                                             {"jpeg", "image/jpeg"},
                                                             {"png", "image/png"},
                                                             {"webp", "image/webp"}};
    const auto tipo = tipos.find(ext);
    if (tipo == tipos.end()) throw ErrorFoto("La foto debe ser una imagen JPG, PNG o WebP");
    if (bytes.isEmpty()) throw ErrorFoto("El archivo está vacío");
    if (bytes.size() > ProductoRepository::maxBytesFoto)
        throw ErrorFoto("La foto no puede ocupar más de 2 MB");
    bool firma = false;
    if (ext == "png")
        firma = fotoEmpiezaPor(bytes, "\x89PNG\r\n\x1a\n", 8);
    else if (ext == "webp")
        firma = fotoEmpiezaPor(bytes, "RIFF", 4) && fotoEmpiezaPor(bytes, "WEBP", 4, 8);
    else
        firma = fotoEmpiezaPor(bytes, "\xFF\xD8\xFF", 3);
    if (!firma) throw ErrorFoto("El archivo no es una imagen " + ext + " válida");
    return FormatoFoto{ext, tipo->second};
}

// A minimum of 0 means no alert, even with the stock at 0. Reaching the minimum already counts as
// low: with a minimum of 5, a stock of 5 is low and 6 is not.
bool stockBajo(const Producto &p) {
    return p.controlStock && p.stockMinimo > 0 && p.stockActual <= p.stockMinimo;
}

// Products without stock control are left out of the result, not put last. The list is taken by
// value so that the kept ones can be moved.
std::vector<Producto> ordenarPorStock(std::vector<Producto> productos) {
    std::vector<Producto> r;
    for (auto &p : productos)
        if (p.controlStock) r.push_back(std::move(p));
    // Low stock first, then by name within each group. Names are compared as stored, without
    // folding case, and equal names keep the order they came in.
    std::stable_sort(r.begin(), r.end(), [](const Producto &a, const Producto &b) {
        const bool ba = stockBajo(a), bb = stockBajo(b);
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

// Decides whether one row belongs to the filtered list, and converts it. Both the live stream and
// filtrar use it, so the two apply the same rules.
std::optional<Producto> ProductoRepository::filtrarFila(const Json &fila, const Filtro &filtro) {
    // Tested before the conversion, so an inactive row is never parsed. A missing or null `activo`
    // counts as inactive.
    if (fila.value("activo", Json()) != Json(true)) return std::nullopt;
    Producto p = Producto::fromRow(fila);
    if (p.tipo != filtro.tipo.value_or("producto") && filtro.tipo.value_or("producto") != "todos")
        return std::nullopt;
    if (filtro.familiaId && p.familiaId != *filtro.familiaId) return std::nullopt;
    if (filtro.busqueda) {
        // Both sides are lowered, so "CAFE" finds "Cafe con leche". An empty text filters nothing
        // out; otherwise a match in the name, description or code is enough.
        const std::string texto = minusculas(*filtro.busqueda);
        if (!texto.empty() && !(minusculas(p.nombre).find(texto) != std::string::npos ||
                                contiene(p.descripcion, texto) || contiene(p.codigo, texto)))
            return std::nullopt;
    }
    return p;
}

std::vector<Producto> ProductoRepository::filtrar(const Json &filas, const Filtro &filtro) {
    if (!filas.is_array()) throw ErrorTipo("", "Se esperaba una lista de filas de productos");
    std::vector<Producto> r;
    for (const Json &fila : filas)
        if (std::optional<Producto> p = filtrarFila(fila, filtro)) r.push_back(std::move(*p));
    return r;
}

// The stream itself is limited only by company; type, family and search are applied here to each
// row. The filter is captured by copy because the conversion runs after this call has returned.
std::unique_ptr<Flujo<std::vector<Producto>>> ProductoRepository::streamProductos(Filtro filtro) {
    StreamSpec spec;
    spec.table = "productos";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    return std::make_unique<Flujo<std::vector<Producto>>>(
        backend_.stream(spec),
        Flujo<std::vector<Producto>>::ConversionFila(
            [filtro](const Json &fila) { return filtrarFila(fila, filtro); }));
}

QCoro::Task<int> ProductoRepository::contarActivos() {
    // Counted where the rows are: reading every product's id only to count them costs the
    // catalogue's opening a list as long as the catalogue.
    Json params{{"p_empresa_id", empresaId_}};
    const Json r = co_await backend_.rpc("contar_productos", std::move(params));
    const std::optional<long long> n = paginas::cantidadDe(r);
    // A missing count is an error here rather than 0, which would pass for an empty catalogue.
    if (!n) throw ErrorTipo("", "Se esperaba el recuento de productos");
    co_return int(*n);
}

QCoro::Task<PaginaCatalogo> ProductoRepository::paginaCatalogo(std::optional<std::string> familiaId,
                                                               int inicio, int limite) {
    Json params{{"p_empresa_id", empresaId_}, {"p_inicio", inicio}, {"p_limite", limite}};
    if (familiaId) params["p_familia_id"] = *familiaId;
    const Json r = co_await backend_.rpc("pagina_catalogo", std::move(params));
    // The rows are required, but a count that is missing or not an integer becomes 0 below. So
    // `cantidad` at 0 beside a page with products means that the count was not given.
    const auto filas = r.find("filas");
    if (filas == r.end() || !filas->is_array())
        throw ErrorTipo("", "Se esperaba una página de productos");
    PaginaCatalogo p;
    // The request's own family, start and limit go back with the page, so the caller can tell
    // which request it answers.
    p.familiaId = std::move(familiaId);
    p.inicio = inicio;
    p.limite = limite;
    p.productos = Producto::fromRows(*filas);
    p.cantidad = paginas::cantidadDe(r).value_or(0);
    co_return p;
}

// The pointer is taken by value: the coroutine holds the channel until the subscription ends, even
// if the caller lets go of its own.
QCoro::Task<void> suscribirCanalProductos(std::shared_ptr<RealtimeChannel> canal) {
    try {
        co_await canal->subscribe();
    } catch (const std::exception &) {
        // Without the feed the holder's data is still read whenever it is asked for.
    }
}

// Takes its own copy of the repository, so the removal does not depend on the caller's object
// lasting until it ends.
QCoro::Task<void> soltarCanalProductos(ProductoRepository repo,
                                       std::shared_ptr<RealtimeChannel> canal) {
    try {
        co_await repo.quitarCanal(std::move(canal));
    } catch (const std::exception &) {
        // A channel that cannot be closed is dropped all the same.
    }
}

QCoro::Task<AlertaStock> ProductoRepository::alertaStock() {
    Json params{{"p_empresa_id", empresaId_}};
    const Json r = co_await backend_.rpc("productos_bajo_minimo", std::move(params));
    const auto cantidad = r.find("cantidad");
    const auto nombres = r.find("nombres");
    // Both fields are checked before either is used, so a malformed answer gives an error and not
    // a partial alert.
    if (cantidad == r.end() || !cantidad->is_number() || nombres == r.end() || !nombres->is_array())
        throw ErrorTipo("", "Se esperaba el recuento de productos bajo el mínimo");
    AlertaStock a;
    a.cantidad = cantidad->get<long long>();
    // A name that is not text is kept as an empty one, so the list stays as long as the one
    // answered.
    for (const Json &n : *nombres)
        a.nombres.push_back(n.is_string() ? n.get<std::string>() : std::string());
    co_return a;
}

// Only makes the channel and attaches the handler. The caller still has to subscribe it, and to
// pass it to quitarCanal when done.
std::shared_ptr<RealtimeChannel>
ProductoRepository::canalProductos(RealtimeChannel::ChangeHandler alCambiar) {
    // A name of its own: a channel of the same name would be shared with another holder.
    std::shared_ptr<RealtimeChannel> canal =
        backend_.channel("productos_" + empresaId_ + "_" + nuevoUuid());
    ChangeFilter filtro;
    filtro.table = "productos";
    filtro.column = "empresa_id";
    filtro.value = empresaId_;
    canal->onPostgresChanges(std::move(filtro), std::move(alCambiar));
    return canal;
}

QCoro::Task<void> ProductoRepository::quitarCanal(std::shared_ptr<RealtimeChannel> canal) {
    if (canal) co_await backend_.removeChannel(std::move(canal));
}

QCoro::Task<std::optional<Producto>> ProductoRepository::buscarPorCodigo(std::string codigo) {
    // Spaces around the code, as a scanner or a paste may leave, are dropped. Case is kept: the
    // code is compared exactly as typed.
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

QCoro::Task<ResultadoLote> ProductoRepository::importar(std::vector<Producto> productos,
                                                        AvanceLote avance) {
    std::vector<Json> filas;
    filas.reserve(productos.size());
    // Every row is built before the first is written, so a product that fails to convert stops the
    // import with nothing stored.
    for (const Producto &p : productos) filas.push_back(p.toRow(empresaId_));
    co_return co_await insertarSinDuplicar(backend_, "productos", empresaId_, std::move(filas), {},
                                           std::move(avance));
}

QCoro::Task<void> ProductoRepository::actualizar(Producto producto) {
    Json fila = producto.toRow(empresaId_);
    // The copy being saved may be older than the latest sale. Read with 10 in stock, then 3 sold,
    // the row holds 7; sending the column along with a new name would put it back to 10.
    fila.erase("stock_actual");
    Query donde = Query("productos").eq("id", producto.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

// `stock` is the new total, not a difference: to go from 7 to 10, pass 10. reponerStock is the one
// that takes the amount to add.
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

QCoro::Task<void> ProductoRepository::actualizarPrecios(std::string productoId, double precio,
                                                        double iva, bool activo) {
    // Only these three columns are sent, so the caller needs no full product and the others are
    // not overwritten.
    Json valores = Json::object();
    valores["precio"] = precio;
    valores["iva"] = iva;
    valores["activo"] = activo;
    Query donde = Query("productos").eq("id", productoId).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<Reposicion> ProductoRepository::reponerStock(std::string productoId, double cantidad) {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_producto_id"] = productoId;
    params["p_cantidad"] = cantidad;
    const Json r = co_await backend_.rpc("reponer_stock", std::move(params));
    // The answer may be the row itself or a list holding it. An empty list or null ends up as a
    // non-object, taken to mean that the product is gone.
    const Json fila = r.is_array() ? (r.empty() ? Json() : r.at(0)) : r;
    if (!fila.is_object()) throw std::runtime_error("El producto ya no existe");
    co_return Reposicion{numeroOpcionalFila(fila, "stock_antes").value_or(0),
                         numeroOpcionalFila(fila, "stock_despues").value_or(0)};
}

QCoro::Task<std::vector<MovimientoStock>> ProductoRepository::movimientos(std::string productoId,
                                                                          int limite) {
    Query q = Query("stock_movimientos")
                  .eq("empresa_id", empresaId_)
                  .eq("producto_id", productoId)
                  .orderBy("creado_en", false)
                  .limitTo(limite);
    const Json filas = co_await backend_.select(std::move(q));
    std::vector<MovimientoStock> r;
    for (const Json &f : filas) {
        MovimientoStock m;
        m.tipo = textoOpcionalFila(f, "tipo").value_or("");
        m.cantidad = numeroOpcionalFila(f, "cantidad").value_or(0);
        // Left without a value when the row has none, unlike `cantidad`, so an unknown stock is
        // not shown as 0.
        m.stockAntes = numeroOpcionalFila(f, "stock_antes");
        m.stockDespues = numeroOpcionalFila(f, "stock_despues");
        m.referencia = textoOpcionalFila(f, "referencia");
        m.creadoEn = textoOpcionalFila(f, "creado_en");
        r.push_back(std::move(m));
    }
    co_await ponerNumerosDeReferencia(r);
    co_return r;
}

// Changes the movements in place, so the vector must outlive the wait; movimientos awaits it on
// its own local.
QCoro::Task<void> ProductoRepository::ponerNumerosDeReferencia(std::vector<MovimientoStock> &movs) {
    // A movement keeps the id of the ticket or document that made it; people know them by
    // their number. An id whose record is gone is not shown at all.
    Json ids = Json::array();
    // References that are not ids are neither looked up nor altered: the last loop skips them as
    // well.
    for (const MovimientoStock &m : movs)
        if (m.referencia && esUuid(*m.referencia)) ids.push_back(*m.referencia);
    // With no ids to look up, both queries are saved.
    if (ids.empty()) co_return;
    std::map<std::string, std::string> numeros;
    // An id does not say which table it comes from, so all of them are asked for in both. A row
    // without a text number adds nothing, and its reference ends up empty.
    for (const char *tabla : {"tickets", "documentos"}) {
        Query q = Query(tabla, "id,numero").eq("empresa_id", empresaId_).in("id", ids);
        for (const Json &f : co_await backend_.select(std::move(q)))
            if (auto id = textoOpcionalFila(f, "id"))
                if (auto n = textoOpcionalFila(f, "numero")) numeros[*id] = *n;
    }
    for (MovimientoStock &m : movs) {
        if (!m.referencia || !esUuid(*m.referencia)) continue;
        const auto it = numeros.find(*m.referencia);
        m.referencia = it != numeros.end() ? std::optional(it->second) : std::nullopt;
    }
}

QCoro::Task<std::string>
ProductoRepository::subirFoto(std::string productoId, std::string nombreArchivo, QByteArray bytes) {
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    // The id becomes part of the storage path, so anything but a UUID, such as text with a slash,
    // is refused before the path is built.
    if (!esUuid(productoId)) throw ErrorFoto("El producto no tiene un identificador válido");
    // Must run before the upload, which moves the bytes away.
    const FormatoFoto f = comprobarFotoProducto(nombreArchivo, bytes);
    const std::string ruta = empresaId_ + "/" + productoId + "." + f.extension;
    co_await backend_.upload(bucketFotos, ruta, std::move(bytes), f.tipoContenido, true, 3600);
    const std::string url = backend_.publicUrl(bucketFotos, ruta);
    // The file is already stored by this point; the error only says there is no address to give.
    // The product's row is not touched here: saving the returned address is up to the caller.
    if (url.empty()) throw std::runtime_error("El almacenamiento no dio la dirección de la foto");
    co_return url;
}

}  // namespace qx

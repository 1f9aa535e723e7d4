#pragma once
// The products of one company, read as realtime lists filtered
// and sorted on the device, and written by id within the company.

#include "core/backend/backend.h"
#include "shared/models/familia.h"
#include "shared/models/producto.h"
#include "shared/repositories/escritura_por_lotes.h"
#include "shared/repositories/flujo.h"
#include "shared/repositories/formato_foto.h"

#include <QCoro/QCoroTask>

#include <QByteArray>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// The families and active products delivered together to the sales screens.
struct CatalogoData {
    std::vector<Familia> familias;
    std::vector<Producto> productos;
};

// One page of the counter's catalogue: the active products of type "producto" (of one
// family, or of all), in the order the catalogue keeps them, from `inicio` on, at most
// `limite`; and how many products the whole list holds.
struct PaginaCatalogo {
    std::optional<std::string> familiaId;
    int inicio = 0;
    int limite = 0;
    std::vector<Producto> productos;
    long long cantidad = 0;
};

// The company's active products short of stock (stockBajo), as the home screen's banner
// shows them: how many, and the first three names in character-code order.
struct AlertaStock {
    long long cantidad = 0;
    std::vector<std::string> nombres;
};

class ProductoRepository;

// Joins a channel of ProductoRepository::canalProductos; a failed join is dropped (what
// the holder shows is still read whenever it is asked for).
QCoro::Task<void> suscribirCanalProductos(std::shared_ptr<RealtimeChannel> canal);
// Removes it; a channel that cannot be closed is dropped all the same.
QCoro::Task<void> soltarCanalProductos(ProductoRepository repo,
                                       std::shared_ptr<RealtimeChannel> canal);

// controlStock, a minimum above zero, and the stock at or below it.
bool stockBajo(const Producto &p);
// Stock-controlled products, low-stock ones first, then by name (character codes).
std::vector<Producto> ordenarPorStock(std::vector<Producto> productos);
// The low-stock products of a list, in its order.
std::vector<Producto> soloStockBajo(const std::vector<Producto> &productos);

// A product photo that cannot be stored; its text says why, in Spanish.
class ErrorFoto : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The checked form of a picked photo: JPEG, PNG or WebP by its name and its first bytes.
// Throws ErrorFoto for any other name, an empty or too large file, or bytes that are not
// the image its name says.
FormatoFoto comprobarFotoProducto(const std::string &nombreArchivo, const QByteArray &bytes);

// One row of `stock_movimientos` as the history shows it.
struct MovimientoStock {
    std::string tipo;
    double cantidad = 0;
    std::optional<double> stockAntes;
    std::optional<double> stockDespues;
    std::optional<std::string> referencia;
    std::optional<std::string> creadoEn;  // ISO-8601
};

// The stock before and after one restocking.
struct Reposicion {
    double antes = 0;
    double despues = 0;
};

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
    // One row as filtrar takes it: the product, or none when the filter leaves it out.
    static std::optional<Producto> filtrarFila(const Json &fila, const Filtro &filtro);

    // How many active products the company has (any type), counted where they are stored.
    QCoro::Task<int> contarActivos();
    // One page of the catalogue the counter shows (see PaginaCatalogo); only that page is
    // read, and the whole list is counted where it is stored.
    QCoro::Task<PaginaCatalogo> paginaCatalogo(std::optional<std::string> familiaId, int inicio,
                                               int limite);
    // How many active products are short of stock and the first names, counted where they
    // are stored (no product row is read).
    QCoro::Task<AlertaStock> alertaStock();
    // The realtime channel (not yet subscribed) that tells every change of the company's
    // products, and its removal.
    std::shared_ptr<RealtimeChannel> canalProductos(RealtimeChannel::ChangeHandler alCambiar);
    QCoro::Task<void> quitarCanal(std::shared_ptr<RealtimeChannel> canal);
    // The active product of the company whose code is `codigo` without surrounding blanks.
    QCoro::Task<std::optional<Producto>> buscarPorCodigo(std::string codigo);
    QCoro::Task<void> crear(Producto producto);
    // Many products at once, in batches; a product whose id the company already has is
    // left as it is and counted apart.
    QCoro::Task<ResultadoLote> importar(std::vector<Producto> productos, AvanceLote avance = {});
    // Writes the product's row but its stock, which only sales, returns and
    // actualizarStock change (a stale copy must not undo a sale made meanwhile).
    QCoro::Task<void> actualizar(Producto producto);
    // Sets the product's stock through the locked stock procedure, which also records the
    // movement ("reposicion") from the stock it finds to `stock`.
    QCoro::Task<void> actualizarStock(std::string productoId, double stock);
    QCoro::Task<void> borrar(std::string productoId);
    // Writes only the sale price, the VAT rate and the active flag of the product.
    QCoro::Task<void> actualizarPrecios(std::string productoId, double precio, double iva,
                                        bool activo);
    // Raises the stored stock by `cantidad` in one backend step (reponer_stock), recording
    // the movement; the values before and after are those the backend wrote.
    QCoro::Task<Reposicion> reponerStock(std::string productoId, double cantidad);
    // The product's latest movements, newest first; each reference is the number of the
    // ticket or document that made the movement, none when that record is gone.
    QCoro::Task<std::vector<MovimientoStock>> movimientos(std::string productoId, int limite = 50);
    // Checks and uploads a photo to the bucket `productos` as "<empresa>/<producto>.<ext>"
    // (replacing one of the same name, cached an hour) and returns its public address.
    QCoro::Task<std::string> subirFoto(std::string productoId, std::string nombreArchivo,
                                       QByteArray bytes);

    static constexpr const char *bucketFotos = "productos";
    static constexpr qsizetype maxBytesFoto = 2 * 1024 * 1024;

private:
    QCoro::Task<void> ponerNumerosDeReferencia(std::vector<MovimientoStock> &movs);

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

#pragma once
// The rules of the counter sale that do not depend on how it is drawn: amount and
// quantity texts, quantity steps, adding a product by tap, by code or with chosen
// options, the price typed in a line editor, and the code field's states (multiplier,
// lookups, error) as a barcode scanner or a person types into it.

#include "shared/models/producto.h"
#include "shared/models/ticket.h"
#include "shared/models/tpv.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// "12.50 €": two decimals, a decimal point, no grouping.
QString textoImporteTpv(double importe);
// "3" for a whole quantity, "2.50" otherwise.
QString textoCantidadTpv(double cantidad);
// The sale's total: the sum of its line amounts, each rounded to cents (DesgloseIva).
double totalLineas(const std::vector<LineaTPV> &lineas);

inline constexpr double kCantidadMinima = 0.1;
inline constexpr double kCantidadMaxima = 999;
// The quantity after a step of +1 or −1, clamped to 0.1..999; none when the line goes
// (a minus on a quantity of 1 or less).
std::optional<double> pasoCantidad(double cantidad, int paso);
// The lines after a step on line `indice` (removed when the step takes it away).
std::vector<LineaTPV> aplicarPaso(std::vector<LineaTPV> lineas, std::size_t indice, int paso);

// The plain line of a product, with `cantidad`.
LineaTPV lineaDeProducto(const Producto &p, double cantidad);
// A tap or a code found: a product whose price and description are fixed counts up its
// own line; otherwise a new line is appended. A quantity of 0 or below adds nothing.
// True when the lines changed.
bool agregarProducto(std::vector<LineaTPV> &lineas, const Producto &p, double cantidad);
// The answer of the options dialog: the indexes of the chosen options of `p`. With none,
// the product's plain line counts up (or a new plain line is appended); otherwise a new
// line "id_<uuid>" whose price carries the chosen extras and whose `opciones` are their
// names in the product's order. `sufijo` is the uuid (tests give their own).
void agregarConOpciones(std::vector<LineaTPV> &lineas, const Producto &p,
                        const std::vector<std::size_t> &elegidas, const std::string &sufijo = {});
// Sum of the positive extras of the chosen options (the dialog's "Precio total:").
double extrasPositivos(const Producto &p, const std::vector<std::size_t> &elegidas);
// "Sin cebolla" / "Extra queso (+1,50 €)"
QString etiquetaOpcion(const OpcionProducto &o);

// The sale's lines as the gift ticket and the charge take them.
std::vector<LineaTicket> lineasTicket(const std::vector<LineaTPV> &lineas);

// The price typed in a line editor, read by the one amount reader: none when it does not
// read, or when it is 0 or below (a line is never sold for nothing or less).
std::optional<double> leerPrecioLinea(const QString &texto);
// The waiter editor's price: refused (the dialog stays open) when it reads 0 or below;
// accepted with no price (the line keeps its own) when it does not read as a number.
struct PrecioComandero {
    bool aceptado = true;
    std::optional<double> precio;
};
PrecioComandero leerPrecioComandero(const QString &texto);
// "12,50": how the counter's editor shows a price.
QString textoPrecioEditable(double precio);

// The code field of the product zone.
class EntradaCodigo {
public:
    enum class Accion {
        Nada,           // empty entry: nothing changes
        Multiplicador,  // one or two digits: multiplier set or cleared, field emptied
        Buscar,         // a code to look up with cantidad()
    };
    struct Envio {
        Accion accion = Accion::Nada;
        std::string codigo;  // Buscar: the entry without surrounding white space
        int cantidad = 1;    // Buscar: the pending multiplier, or 1
        int lookup = 0;      // Buscar: the number of this lookup
    };

    // The field was submitted (Enter). A lookup started here is running until terminar().
    Envio enviar(const QString &texto);
    // Escape: clears a pending multiplier and answers true (the field is emptied and the
    // key stops there); false with none pending.
    bool escape();
    // The answer of lookup `lookup`: found, not found, or failed.
    enum class Resultado { Encontrado, NoEncontrado, Fallo };
    void terminar(int lookup, Resultado r);
    // The 1500 ms after a code not found have passed for lookup `lookup`.
    void caducarError(int lookup);

    std::optional<int> multiplicador() const { return multiplicador_; }
    bool ocupado() const { return enCurso_ > 0; }
    bool error() const { return error_; }
    // "Escanea o escribe un código..." or "×5 · Escanea el producto..."
    QString pista() const;

private:
    std::optional<int> multiplicador_;
    int enCurso_ = 0;
    int ultimo_ = 0;
    bool error_ = false;
    int errorDe_ = 0;  // the lookup whose answer set the error
};

}  // namespace qx

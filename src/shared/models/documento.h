#pragma once
// An invoicing document (invoice, quote, delivery note, pro-forma invoice, technical
// report): row of `documentos`, its lines as a JSON array in the row.
//
// Every reader and writer of `documentos` goes through fromRow and toRow (the row is
// keyed by column, snake_case; `notas` holds `observaciones`); a line is kept in the
// row's `lineas` as its map form (LineaDocumento::fromMap / toMap).
//
// Dates are stored as UTC ISO-8601 text and read back in local time, so a document
// issued at 00:30 on 1 January shows that day; the VeriFactu generation time is kept
// as stored (UTC when the text carries a zone).

#include "core/util/json.h"
#include "shared/models/estados.h"
#include "shared/models/numeracion.h"
#include "shared/models/registro_verifactu.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// Stored everywhere by its value name.
enum class TipoDocumento { factura, presupuesto, albaran, proforma, informeTecnico };

namespace TipoDocumentoExt {

// Every type, in order.
const std::vector<TipoDocumento> &todos();
// "factura", "presupuesto", "albaran", "proforma", "informeTecnico".
std::string nombre(TipoDocumento tipo);
// The type whose value name is `nombre` (exact, case included); none otherwise.
std::optional<TipoDocumento> porNombre(std::string_view nombre);
// Numbering code: F, P, A, FP, IT (the counter's p_tipo and the default prefix).
std::string codigo(TipoDocumento tipo);
// The types a document of `tipo` may be turned into, in order.
std::vector<TipoDocumento> conversionesPermitidas(TipoDocumento tipo);
// conversionesPermitidas less those whose value name is already in `tiposDestino`.
std::vector<TipoDocumento> conversionesDisponibles(TipoDocumento tipo,
                                                   const std::vector<std::string> &tiposDestino);

}  // namespace TipoDocumentoExt

// One line of a document; unit price without VAT.
struct LineaDocumento {
    std::string productoId;  // "" for a line typed by hand
    std::string nombre;
    std::optional<std::string> descripcion;
    double precio = 0;
    double cantidad = 1;
    double descuento = 0;  // percent
    double iva = 21;       // percent
    std::string unidad = "ud.";
    // The unit price with VAT included, on a line carried from an amount already charged
    // or agreed with VAT included (a ticket, a VAT-included budget). When every line of
    // a document has it, the document's VAT breakdown is that amount's (DesgloseIva), and
    // `precio` is the net price written so that the line amounts add up to its bases.
    std::optional<double> precioConIva;

    // precio × cantidad × (1 − descuento / 100)
    double base() const;
    // base × iva / 100
    double cuotaIva() const;
    // base + VAT, unrounded; the carried price with VAT × cantidad × (1 − descuento /
    // 100) on a line that carries one
    double total() const;

    // Missing and null keys take the defaults above; numbers may be integers or reals.
    static LineaDocumento fromMap(const Json &map);
    // All eight keys, `descripcion` null when absent; `precioConIva` only when set.
    Json toMap() const;

    bool operator==(const LineaDocumento &) const = default;
};

struct Documento {
    std::string id;
    TipoDocumento tipo = TipoDocumento::factura;
    std::string numero;
    std::string serie = "F";
    std::int64_t numeroCorrelativo = 0;
    QDateTime fecha = momentoActual();
    std::optional<QDateTime> fechaVencimiento;
    std::string clienteId;  // "" when there is no client
    std::string clienteNombre;
    std::optional<std::string> clienteNombreComercial;
    std::optional<std::string> clienteNif;
    std::optional<std::string> clienteDireccion;
    std::optional<std::string> clienteEmail;
    std::optional<std::string> clienteTelefono;
    std::vector<LineaDocumento> lineas;
    double subtotal = 0;
    double totalIva = 0;
    double total = 0;
    bool convertido = false;
    std::optional<std::string> documentoOrigenId;
    std::optional<TipoDocumento> tipoOrigen;
    std::vector<std::string> documentosDestino;
    std::vector<std::string> tiposDestino;
    std::optional<std::string> observaciones;
    std::optional<std::string> condiciones;
    std::optional<std::string> diagnostico;
    std::optional<std::string> estadoEquipo;
    std::optional<std::string> trabajoRealizado;
    EstadoCobro estadoCobro = EstadoCobro::pendiente;
    double montoCobrado = 0;
    std::optional<QDateTime> fechaCobro;
    std::optional<std::string> metodoCobro;
    // Its submission state starts as noAplica.
    RegistroVerifactu verifactu = registroInicial();

    // The totals of the lines' VAT breakdown (DesgloseIva::deDocumento), in cents:
    // subtotal = Σ group bases, totalIva = Σ group quotas, total = both.
    struct Totales {
        double subtotal = 0;
        double totalIva = 0;
        double total = 0;
    };
    static Totales calcularTotales(const std::vector<LineaDocumento> &lineas);
    // Why these lines cannot be written: a price, quantity, discount or price with VAT
    // that is not a finite number (esCifraValida). Empty when they can.
    static std::string errorImportes(const std::vector<LineaDocumento> &lineas);

    // The `documentos` row. Columns marked "only when set" in the table are left out
    // when the field is none, so an update with this row keeps what is stored there.
    Json toRow(const std::string &empresaId) const;
    // A `documentos` row (its `id` is required). A missing or null column reads as the
    // field's start value above (a missing `fecha` is the present moment); `tipo` naming
    // no type is `factura`; `tipo_origen` naming no type, or a state text naming no
    // state, is an error. A value of the wrong type raises ErrorTipo naming the field
    // ("numeroCorrelativo", "observaciones"). The column `estado` is not read.
    static Documento fromRow(const Json &row);
    // Rows of a query or stream; malformed rows are skipped and logged.
    static std::vector<Documento> fromRows(const Json &rows);

    static RegistroVerifactu registroInicial();

    bool operator==(const Documento &) const = default;
};

}  // namespace qx

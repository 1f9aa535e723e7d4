#pragma once
// A sale charged at the point of sale (simplified invoice), or the rectifying ticket
// that cancels one: row of `tickets`, its lines as a JSON array in the row.
//
// Every reader and writer of `tickets` goes through fromRow and toRow; a line is kept
// in the row's `lineas` as its map form (LineaTicket::fromMap / toMap). `fecha_hora` is
// stored as UTC ISO-8601 text and read back in local time; the VeriFactu generation time
// is kept as stored.

#include "core/util/json.h"
#include "shared/models/estados.h"
#include "shared/models/numeracion.h"
#include "shared/models/registro_verifactu.h"

#include <QDateTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// One line of a ticket; unit price with VAT included.
struct LineaTicket {
    std::string productoId;  // "" for a free line
    std::string nombre;
    double precio = 0;  // negative on a rectifying ticket
    double cantidad = 1;
    double iva = 21;  // percent
    std::optional<std::string> observacion;
    std::vector<std::string> opciones;  // names of the chosen modifiers

    // precio × cantidad / (1 + iva / 100)
    double baseImponible() const;
    // precio × cantidad − baseImponible
    double cuotaIva() const;

    // Missing and null keys take the defaults above; numbers may be integers or reals;
    // every element of `opciones` is read as text (5 -> "5").
    static LineaTicket fromMap(const Json &map);
    // All seven keys, `observacion` null when absent.
    Json toMap() const;

    bool operator==(const LineaTicket &) const = default;
};

struct Ticket {
    std::string id;
    std::string numero;
    std::string serie = "T";
    std::int64_t numeroCorrelativo = 0;
    QDateTime fechaHora = momentoActual();
    std::vector<LineaTicket> lineas;
    std::string metodoPago = "efectivo";  // efectivo, tarjeta, bizum, transferencia
    double total = 0;                     // charged, VAT included; negative when rectifying
    double efectivoEntregado = 0;
    double cambio = 0;
    EstadoTicket estado = EstadoTicket::cobrado;
    std::optional<std::string> ticketRectificadoId;
    std::optional<std::string> facturaId;
    std::string clienteId = "contado";
    std::optional<std::string> cajaId;
    std::optional<std::string> camareroId;  // not part of the row
    std::optional<std::string> operadorNombre;
    std::optional<std::string> observaciones;
    // Starts as an F2 with no submission state: a ticket without a record has none.
    RegistroVerifactu verifactu = registroInicial();

    // The copy carrying `registro` as its record, with submission state pendiente and
    // locked; every other field unchanged.
    Ticket copyWith(const RegistroVerifactu &registro) const;
    static RegistroVerifactu registroInicial();

    // The `tickets` row. VeriFactu columns marked "only when set" are left out when the
    // field is none, so a ticket without a record has no `verifactu_estado_envio`.
    Json toRow(const std::string &empresaId) const;
    // A `tickets` row (its `id` is required). A missing or null column reads as the
    // field's start value above (a missing `fecha_hora` is the present moment), but
    // `verifactu_estado_envio` reads as pendiente; a query may leave any column out. A
    // value of the wrong type, or a state text that names no state, raises ErrorTipo
    // naming the field ("numeroCorrelativo").
    static Ticket fromRow(const Json &row);
    // Rows of a query or stream; malformed rows are skipped and logged.
    static std::vector<Ticket> fromRows(const Json &rows);

    // Why the ticket's amounts cannot be written: a total, cash or change, a line price
    // or quantity that is not a finite number (esCifraValida), or a negative quantity on
    // a ticket that rectifies none. Empty when they can.
    std::string errorImportes() const;

    bool operator==(const Ticket &) const = default;
};

}  // namespace qx

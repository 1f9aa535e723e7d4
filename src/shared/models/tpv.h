#pragma once
// Working records of the point of sale: the lines of a sale being rung up, the table
// or order it belongs to, and the open tables and orders as read back from the kitchen
// rows (`cocina_mesas`, `cocina_pedidos`) that the sales screens share and the print
// stations print. Lines and order headers travel inside those rows as JSON objects.

#include "core/util/dinero.h"
#include "core/util/json.h"

#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// One line of a sale. `precio`, `cantidad` and `observacion` change in place on the
// sales screens; the rest is fixed when the line is made.
struct LineaTPV {
    // A product id; with chosen modifiers the product id, "_" and a suffix that keeps
    // the line apart; a workshop line "taller-" + repair id.
    std::string id;
    std::string nombre;
    double precio = 0;  // euros, VAT and the modifiers' extras included
    double cantidad = 1;
    std::optional<std::string> observacion;
    bool precioEditable = false;
    bool descripcionEditable = false;
    double iva = 21;
    std::vector<std::string> opciones;  // names of the chosen modifiers

    // The line amount, rounded to cents as the sale's breakdown takes it.
    double total() const { return redondear2(precio * cantidad); }

    // Missing and null keys take the defaults above; numbers may be integers or reals.
    // A value of the wrong type raises ErrorTipo.
    static LineaTPV fromMap(const Json &map);
    // All nine keys, `observacion` null when absent.
    Json toMap() const;

    bool operator==(const LineaTPV &) const = default;
};

// A restaurant table.
struct MesaTPV {
    int mesaNumero = 0;                 // number within its zone
    std::string mesaZona = "interior";  // "interior" or "terraza"

    // "Mesa 4"
    std::string label() const;
    // "4_terraza": the key of the table's `cocina_mesas` row (`doc_id`) and the table
    // reference given to the backend when the table is charged.
    std::string docId() const;
    // "Terraza" for the terrace, "Interior" for any other zone.
    std::string zonaLabel() const;

    bool operator==(const MesaTPV &) const = default;
};

// The header of a take-away or eat-in order (`cocina_pedidos.pedido_info`).
struct PedidoTPV {
    std::string id;      // also the id of its `cocina_pedidos` row
    std::string nombre;  // customer
    std::optional<std::string> telefono;
    QTime hora{0, 0};  // pickup time; 00:00 for an order eaten on the premises
    bool comerAqui = false;

    // "09:05"
    std::string horaStr() const;

    // horaH and horaM must be integers within 0–23 and 0–59 (0 when missing);
    // comerAqui is true only when it is exactly true.
    static PedidoTPV fromMap(const Json &map);
    // {id, nombre, telefono (null when absent), horaH, horaM, comerAqui}
    Json toMap() const;

    bool operator==(const PedidoTPV &) const = default;
};

// An open table as read from its `cocina_mesas` row.
struct MesaEnCocina {
    MesaTPV mesa;
    std::vector<LineaTPV> lineas;
    double total = 0;
    std::optional<std::string> notaCocina;
    // The row's `version` ("" when it has none): what a save or a charge of this table
    // names, so that it acts only on the version this device holds.
    std::string version;

    // `conNota`: the waiter screen reads `nota_cocina`; the counter screen leaves it
    // none. A value of the wrong type raises ErrorTipo.
    static MesaEnCocina fromRow(const Json &row, bool conNota);
    // Rows of a stream; malformed rows are skipped and logged.
    static std::vector<MesaEnCocina> fromRows(const Json &rows, bool conNota);

    bool operator==(const MesaEnCocina &) const = default;
};

// An open order as read from its `cocina_pedidos` row.
struct PedidoEnCocina {
    PedidoTPV pedidoInfo;
    std::vector<LineaTPV> items;
    double total = 0;
    QDateTime createdAt;  // local time; now when the row's is missing or not a date
    std::optional<std::string> notaCocina;
    std::string version;  // as MesaEnCocina::version

    static PedidoEnCocina fromRow(const Json &row, bool conNota);
    static std::vector<PedidoEnCocina> fromRows(const Json &rows, bool conNota);

    bool operator==(const PedidoEnCocina &) const = default;
};

}  // namespace qx

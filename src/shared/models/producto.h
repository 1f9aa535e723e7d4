#pragma once
// A catalogue item (row of `productos`) and its modifiers (`OpcionProducto`, a JSON
// array in the row). Prices include VAT.
//
// Every reader and writer of `productos` goes through fromRow and toRow, so the start
// values below (VAT 21, unit "unidad", type "producto") are what a missing column reads
// as everywhere; a modifier is kept in the row's `opciones` as its map form.

#include "core/util/json.h"

#include <optional>
#include <string>
#include <vector>

namespace qx {

// One modifier offered when the product is sold.
struct OpcionProducto {
    std::string id;
    std::string nombre;  // the sale line stores chosen modifiers by this name
    bool activaPorDefecto = false;
    double precioExtra = 0;  // euros, VAT included, added to the product's price

    // {id, nombre, activaPorDefecto, precioExtra}; missing and null keys take the
    // defaults above.
    static OpcionProducto fromMap(const Json &map);
    Json toMap() const;

    bool operator==(const OpcionProducto &) const = default;
};

struct Producto {
    std::string id;
    std::string nombre;
    std::optional<std::string> descripcion;
    double precio = 0;
    std::string familiaId;  // "" when the product has no family
    std::optional<std::string> imagenUrl;
    double iva = 21;
    bool activo = true;
    bool precioEditable = false;
    bool descripcionEditable = false;
    std::vector<OpcionProducto> opciones;
    std::string unidadMedida = "unidad";  // unidad, peso, m2, m3
    std::optional<std::string> codigo;
    std::string tipo = "producto";
    bool controlStock = false;
    double stockActual = 0;
    double stockMinimo = 0;

    bool tieneOpciones() const { return !opciones.empty(); }

    // The `productos` row: every column always present, absent values as null,
    // numbers as reals.
    Json toRow(const std::string &empresaId) const;
    // A `productos` row (its `id` is required). Missing and null columns take the start
    // values above; numbers may be integers or reals. A value of the wrong type raises
    // ErrorTipo naming the field ("familiaId").
    static Producto fromRow(const Json &row);
    // Rows of a query or stream; malformed rows are skipped and logged.
    static std::vector<Producto> fromRows(const Json &rows);

    bool operator==(const Producto &) const = default;
};

}  // namespace qx

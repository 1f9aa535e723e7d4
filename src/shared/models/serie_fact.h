#pragma once
// A numbering series of the company (row of `series`): documents or tickets numbered
// with its prefix and counter instead of the standard numbering.

#include "core/util/json.h"

#include <cstdint>
#include <string>

namespace qx {

struct SerieFact {
    std::string id;
    std::string nombre;
    std::string prefijo;
    std::string tipoDoc = "factura";  // factura, ticket, albaran, presupuesto, proforma
    std::int64_t siguienteNumero = 1;
    bool activa = true;

    // The next number as the user sees it: prefijo + local year + "/" + 4 digits.
    std::string ejemplo() const;

    // A `series` row; null or missing columns take the defaults above.
    static SerieFact fromRow(const Json &row);
    // The columns written by creations and updates (without `id`).
    Json toRow(const std::string &empresaId) const;

    bool operator==(const SerieFact &) const = default;
};

}  // namespace qx

#pragma once
// A product family (row of `familias`): name, colour, sort order and the key of its
// drawn icon.
//
// The colour is a 32-bit ARGB integer in the record and "#rrggbb" (lower case, no
// alpha) in the row; the icon key lives in the row's `icon_id`. Every reader and
// writer of `familias` goes through fromRow / toRow.

#include "core/util/json.h"
#include "shared/models/copia.h"

#include <QColor>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// The colour of a row whose colour is missing or unreadable.
inline constexpr std::uint32_t kColorFamiliaFila = 0xFF6366F1;
// The colour of a family made here until one is given.
inline constexpr std::uint32_t kColorFamiliaNueva = 0xFF888780;

// A colour text of the row to ARGB: every "#" removed, six hexadecimal digits read as
// opaque, eight with the alpha first; any other length gives kColorFamiliaFila. Six or
// eight characters that are not all hexadecimal digits raise ErrorTipo.
std::uint32_t colorToInt(std::string_view texto);

struct Familia {
    std::string id;
    std::string nombre;
    std::uint32_t color = kColorFamiliaNueva;  // alpha in the top byte, then red, green, blue
    std::int64_t orden = 0;                    // the family list is sorted by it, highest first
    std::optional<std::string> iconId;

    QColor colorValue() const { return QColor::fromRgba(color); }

    // A family with the same id and order, the given name and colour, and the given
    // icon key: left out keeps the current one, qx::nulo removes it.
    Familia copyWith(std::string nuevoNombre, std::uint32_t nuevoColor,
                     Opcional<std::string> nuevoIconId = {}) const;

    // id, empresa_id, nombre, color "#rrggbb", orden, icon_id (null when none).
    Json toRow(const std::string &empresaId) const;
    // A `familias` row (its `id` is required); a missing colour is kColorFamiliaFila, a
    // number stands for its digits. Other missing and null columns take the start
    // values above. A value of the wrong type raises ErrorTipo naming the column.
    static Familia fromRow(const Json &row);
    // Rows of a query or stream; malformed rows are skipped and logged.
    static std::vector<Familia> fromRows(const Json &rows);

    bool operator==(const Familia &) const = default;
};

}  // namespace qx

/*
 * Converts product families between database rows and records. The colour takes most of the work:
 * fromRow() passes it through colorToInt(), which yields ARGB, and toRow() writes it back without
 * its alpha. fromRows() applies fromRow() to each row, so a colour that raises ErrorTipo costs a
 * list only that row.
 */
#include "shared/models/familia.h"

#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/filas.h"

#include <cstdio>

namespace qx {

namespace {

int valorHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Characters (code points) of a UTF-8 text.
std::size_t caracteres(std::string_view texto) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them counts an accented letter
    // once, not twice.
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::uint32_t colorToInt(std::string_view texto) {
    std::string limpio;
    for (char c : texto)
        if (c != '#') limpio += c;
    const std::size_t n = caracteres(limpio);
    // "#6366f1" has six digits left and becomes "FF6366f1", read as 0xFF6366F1.
    if (n == 6)
        limpio.insert(0, "FF");
    else if (n != 8)
        return kColorFamiliaFila;
    std::uint32_t valor = 0;
    for (char c : limpio) {
        const int d = valorHex(c);
        if (d < 0) throw ErrorTipo("color", "Color no válido: se esperaban dígitos hexadecimales");
        // Each digit fills four bits, so the eight digits fill the 32-bit value exactly and none
        // is shifted out.
        valor = valor << 4 | std::uint32_t(d);
    }
    return valor;
}

Familia Familia::copyWith(std::string nuevoNombre, std::uint32_t nuevoColor,
                          Opcional<std::string> nuevoIconId) const {
    Familia f = *this;
    f.nombre = std::move(nuevoNombre);
    f.color = nuevoColor;
    f.iconId = nuevoIconId.aplicar(iconId);
    return f;
}

Json Familia::toRow(const std::string &empresaId) const {
    char hex[8];
    // The mask keeps the number to six digits, which with "#" and the closing zero fill the eight
    // bytes exactly: 0xFF888780 gives "#888780".
    std::snprintf(hex, sizeof hex, "#%06x", unsigned(color & 0xFFFFFFu));
    Json r = Json::object();
    r["id"] = id;
    r["empresa_id"] = empresaId;
    r["nombre"] = nombre;
    r["color"] = hex;
    r["orden"] = orden;
    r["icon_id"] = oNulo(iconId);
    return r;
}

Familia Familia::fromRow(const Json &row) {
    Familia f;
    f.id = idDeFila(row);
    f.nombre = leerTexto(row, "nombre", f.nombre);
    // Set explicitly because a new Familia starts with kColorFamiliaNueva, not the colour meant
    // for rows without one.
    f.color = kColorFamiliaFila;
    if (const Json *v = buscarClave(row, "color"); v && !v->is_null()) {
        if (v->is_string())
            f.color = colorToInt(v->get<std::string>());
        else if (v->is_number())
            f.color = colorToInt(v->dump());
        else
            throw ErrorTipo("color", "Tipo incorrecto en 'color': se esperaba un texto");
    }
    f.orden = leerEntero(row, "orden", f.orden);
    f.iconId = leerTexto(row, "icon_id");
    return f;
}

std::vector<Familia> Familia::fromRows(const Json &rows) {
    return leerFilas(rows, "familias", [](const Json &r) { return fromRow(r); });
}

}  // namespace qx

#pragma once
// Helpers of the records' row readers.
//
// Every record of a table is read from its row by `fromRow` and written into one by
// `toRow`; `fromMap` / `toMap` are left for an object kept inside a column (a line of a
// ticket, a modifier of a product), keyed by its field names in camelCase. A missing or
// null column reads as the start value of its field, written once in the record's
// declaration.
//
// Lists of records built from many rows (a stream, a catalogue, a search): one
// malformed row must not take the whole list down; it is left out and reported on the
// warning level of the qx.modelos category. Reading one record on its own still fails
// with the reader's error.

#include "core/util/categorias_log.h"
#include "core/util/json.h"
#include "core/util/json_lectura.h"

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx {

// snake_case column name to the camelCase field name: "total_iva" -> "totalIva".
inline std::string camelDeColumna(std::string_view columna) {
    std::string campo;
    campo.reserve(columna.size());
    bool mayuscula = false;
    for (char c : columna) {
        if (c == '_') {
            mayuscula = !campo.empty();
            continue;
        }
        campo += mayuscula && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        mayuscula = false;
    }
    return campo;
}

// Runs `leer`, a row reader, so that a wrong value is reported under the name of its
// field ("totalIva") rather than of its column ("total_iva"), as every reader of the
// record reports it; `campo` gives the field of a column. A key that names no column
// (one inside an object of a column) is reported as it is.
template <typename Leer, typename Campo = std::string (*)(std::string_view)>
decltype(auto) nombrandoCampos(Leer &&leer, Campo campo = &camelDeColumna) {
    try {
        return leer();
    } catch (const ErrorTipo &e) {
        const std::string nombre = campo(e.clave());
        if (nombre == e.clave()) throw;
        std::string mensaje = e.what();
        const std::string antes = "'" + e.clave() + "'";
        if (const auto at = mensaje.find(antes); at != std::string::npos)
            mensaje.replace(at, antes.size(), "'" + nombre + "'");
        throw ErrorTipo(nombre, mensaje);
    }
}

// The row's `id`: a text, required.
inline std::string idDeFila(const Json &fila) {
    auto id = leerTexto(fila, "id");
    if (!id) throw ErrorTipo("id", "Falta 'id' en la fila");
    return std::move(*id);
}

// The records `leer` makes of the rows of `filas` (a JSON array), in order; rows that
// `leer` rejects are skipped and logged under `tabla`. `filas` that is not an array
// raises ErrorTipo: then there is no list at all.
template <typename Lector>
auto leerFilas(const Json &filas, std::string_view tabla, Lector &&leer)
    -> std::vector<std::decay_t<decltype(leer(filas))>> {
    if (!filas.is_array())
        throw ErrorTipo("", "Se esperaba una lista de filas de " + std::string(tabla));
    std::vector<std::decay_t<decltype(leer(filas))>> registros;
    registros.reserve(filas.size());
    for (std::size_t i = 0; i < filas.size(); ++i) {
        const Json &fila = filas[i];
        try {
            registros.push_back(leer(fila));
        } catch (const std::exception &e) {
            // The id tells which row; the message never carries a value of the row.
            std::string id = "?";
            if (fila.is_object()) {
                const auto it = fila.find("id");
                if (it != fila.end() && it->is_string()) id = it->get<std::string>();
            }
            qCWarning(lcModelos).noquote()
                << "Fila descartada de" << QString::fromUtf8(tabla.data(), qsizetype(tabla.size()))
                << "(posición" << i << ", id" << QString::fromStdString(id)
                << "):" << QString::fromUtf8(e.what());
        }
    }
    return registros;
}

}  // namespace qx

#pragma once
// A client or supplier of the company (row of `clientes`); suppliers have esProveedor.
// Deleting is soft: a deleted client keeps its row with activo false.

#include "core/util/json.h"

#include <QDateTime>

#include <optional>
#include <string>

namespace qx {

struct Cliente {
    std::string id;
    std::string nombre;
    std::optional<std::string> nombreComercial;
    std::optional<std::string> nif;
    std::optional<std::string> email;
    std::optional<std::string> telefono;
    std::optional<std::string> telefono2;
    std::optional<std::string> direccion;
    std::optional<std::string> cp;
    std::optional<std::string> poblacion;
    std::optional<std::string> provincia;
    std::optional<std::string> notas;
    QDateTime fechaAlta = QDateTime::currentDateTime();
    bool activo = true;
    bool esProveedor = false;
    Json camposExtra = Json::object();

    // nombreComercial when neither none nor empty, else nombre.
    std::string nombreMostrar() const;

    // A `clientes` row (its `id` is required; created_at becomes fechaAlta). Missing
    // and null columns take the start values above. A value of the wrong type raises
    // ErrorTipo naming the field ("telefono" for telefono1).
    static Cliente fromRow(const Json &row);
    // The sixteen columns written by the repository.
    Json toRow(const std::string &empresaId) const;

    // True for an empty text or a valid DNI, NIE, K/L/M personal number or CIF, read in
    // its canonical form. A CIF's control character is a digit for companies (A, B, E,
    // H), a letter for public bodies, churches, foreign entities and non-residents (N, P,
    // Q, R, S, W, or "00" after the letter), either for the other kinds.
    static bool validarNif(const std::string &nif);
    // The one form tax numbers are stored and compared in: trimmed, in capitals, without
    // blanks, dots or dashes ("b-1234567 8" → "B12345678").
    static std::string nifCanonico(const std::string &nif);
};

}  // namespace qx

#pragma once
// The one reader of the embedded engine's procedure arguments. A procedure's parameters
// come as one JSON object, as PostgREST passes them; each is read as the type the
// hosted function declares, with the errors PostgreSQL gives: a missing required
// parameter 23502 "Falta el parámetro <nombre>", a value of the wrong type 22P02 (22007
// for an instant), a text that is not UTF-8 22021.

#include "core/backend/sqlite/sqlite_db.h"

#include <optional>
#include <string>

namespace qx {
class SqliteBackend;
}

namespace qx::sqlite {

class Parametros {
public:
    explicit Parametros(const Json &params) : params_(params) {}

    // The raw value (null when absent).
    const Json &valor(const char *nombre) const;
    bool tiene(const char *nombre) const { return !valor(nombre).is_null(); }

    std::string texto(const char *nombre) const;
    std::optional<std::string> textoOpcional(const char *nombre) const;
    // A uuid in its canonical lower-case form.
    std::string uuid(const char *nombre) const;
    std::optional<std::string> uuidOpcional(const char *nombre) const;
    double numero(const char *nombre) const;
    double numeroOpcional(const char *nombre, double porDefecto) const;
    // An amount or quantity read as the hosted engine's double precision input reads it:
    // a number, or a text holding a plain decimal or NaN, Infinity or inf (any case,
    // signed); 22003 for a decimal beyond a double's range, 22P02 for any other text
    // (hexadecimal too). Not checked to be finite: the procedure refuses what it cannot
    // keep with its own message. Empty when absent.
    std::optional<double> realOpcional(const char *nombre) const;
    bool booleanoOpcional(const char *nombre, bool porDefecto) const;
    // An instant given as ISO-8601 text, checked to read as one (22007 otherwise) and
    // kept as given: the timestamptz column it is written to stores it as UTC, as the
    // hosted engine's does. Now (UTC text from the injectable clock) when not given.
    std::string instanteOAhora(const char *nombre) const;

    [[noreturn]] static void falta(const char *nombre);

private:
    const Json &params_;
};

// The row's "updated_at", when the table keeps one, follows every change a procedure
// makes.
void marcarActualizado(const SqliteBackend &b, const std::string &tabla, Json &valores);

}  // namespace qx::sqlite

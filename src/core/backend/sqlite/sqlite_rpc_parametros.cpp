/*
 * Looks up a procedure's arguments by name in one JSON object and turns each into a checked C++
 * value or a BackendError. Every reader starts from valor, where an absent key and an explicit
 * null look the same. The optional readers turn that null into an empty result, a default or the
 * current time, and the required ones build on them and call falta instead. The object holds only
 * a reference to the JSON, so that must outlive it. marcarActualizado stands apart: it stamps a
 * row's values before they are written.
 */
#include "core/backend/sqlite/sqlite_rpc_parametros.h"

#include <cmath>

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"

#include <QRegularExpression>
#include <QString>

namespace qx::sqlite {

void Parametros::falta(const char *nombre) {
    throw BackendError(codigos::noNulo, std::string("Falta el parámetro ") + nombre);
}

const Json &Parametros::valor(const char *nombre) const {
    // Static so that a reference to it stays valid after the return; it also answers for
    // parameters that are not an object at all.
    static const Json nulo;
    if (!params_.is_object()) return nulo;
    auto it = params_.find(nombre);
    return it == params_.end() ? nulo : *it;
}

std::optional<std::string> Parametros::textoOpcional(const char *nombre) const {
    const Json &v = valor(nombre);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string())
        throw BackendError(codigos::valorInvalido,
                           std::string("invalid input syntax for type text: ") + v.dump(),
                           std::string("parámetro ") + nombre);
    comprobarUtf8(v.get_ref<const std::string &>(), "parámetro ", nombre);
    return v.get<std::string>();
}

std::string Parametros::texto(const char *nombre) const {
    auto t = textoOpcional(nombre);
    // falta does not return, so the dereference below always has a value. An empty string counts
    // as given.
    if (!t) falta(nombre);
    return *t;
}

std::optional<std::string> Parametros::uuidOpcional(const char *nombre) const {
    auto id = textoOpcional(nombre);
    // Checked before lower-casing, so the error quotes the text as it was sent.
    if (id && !esUuid(*id))
        throw BackendError(codigos::valorInvalido,
                           "invalid input syntax for type uuid: \"" + *id + "\"",
                           std::string("parámetro ") + nombre);
    if (id) *id = QString::fromStdString(*id).toLower().toStdString();
    return id;
}

std::string Parametros::uuid(const char *nombre) const {
    auto id = uuidOpcional(nombre);
    if (!id) falta(nombre);
    return *id;
}

// Stricter than realOpcional: the text "5" is refused here. porDefecto is returned without the
// finite check.
double Parametros::numeroOpcional(const char *nombre, double porDefecto) const {
    const Json &v = valor(nombre);
    if (v.is_null()) return porDefecto;
    if (!v.is_number())
        throw BackendError(codigos::valorInvalido,
                           std::string("invalid input syntax for type double precision: ") +
                               v.dump(),
                           std::string("parámetro ") + nombre);
    // In-process callers may hand infinity or NaN, which no JSON text carries.
    if (!std::isfinite(v.get<double>()))
        throw BackendError(codigos::importeNoValido,
                           std::string("El parámetro ") + nombre + " no es un número finito",
                           std::string("parámetro ") + nombre);
    return v.get<double>();
}

std::optional<double> Parametros::realOpcional(const char *nombre) const {
    const Json &v = valor(nombre);
    if (v.is_null()) return std::nullopt;
    if (v.is_number()) return v.get<double>();
    const std::string texto = v.is_string() ? v.get<std::string>() : v.dump();
    const std::string contexto = std::string("parámetro ") + nombre;
    if (v.is_string()) {
        // Ordinary decimals end here; what follows handles the special names and chooses the error
        // code.
        if (auto d = decimalDeTexto(texto)) return *d;
        QString t = QString::fromStdString(texto).trimmed().toLower();
        const bool negativo = t.startsWith(QLatin1Char('-'));
        // Strips one sign only: "-Infinity" becomes "infinity" with negativo set and gives
        // -HUGE_VAL, while "+-inf" leaves "-inf" and is refused.
        if (negativo || t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
        // Looks at the original text because the sign is already gone from t: "-NaN" matches "nan"
        // here but falls through to the syntax error.
        if (t == QLatin1String("nan") && texto.find_first_of("+-") == std::string::npos)
            return std::nan("");
        if (t == QLatin1String("infinity") || t == QLatin1String("inf"))
            return negativo ? -HUGE_VAL : HUGE_VAL;
        // Only separates the two failures for text that decimalDeTexto declined: one shaped like
        // "1e999" is out of range (22003), while "0x10" is a syntax error.
        static const QRegularExpression decimal(
            QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
        if (decimal.match(QString::fromStdString(texto)).hasMatch())
            throw BackendError("22003",
                               "\"" + QString::fromStdString(texto).trimmed().toStdString() +
                                   "\" is out of range for type double precision",
                               contexto);
    }
    throw BackendError(codigos::valorInvalido,
                       "invalid input syntax for type double precision: \"" + texto + "\"",
                       contexto);
}

double Parametros::numero(const char *nombre) const {
    // Must come first, or the 0.0 default below would pass a missing number off as zero.
    if (!tiene(nombre)) falta(nombre);
    return numeroOpcional(nombre, 0.0);
}

bool Parametros::booleanoOpcional(const char *nombre, bool porDefecto) const {
    const Json &v = valor(nombre);
    if (v.is_null()) return porDefecto;
    // No coercion: 0, 1 and "true" are all refused.
    if (!v.is_boolean())
        throw BackendError(codigos::valorInvalido,
                           std::string("invalid input syntax for type boolean: ") + v.dump(),
                           std::string("parámetro ") + nombre);
    return v.get<bool>();
}

std::string Parametros::instanteOAhora(const char *nombre) const {
    auto texto = textoOpcional(nombre);
    if (!texto) return fechaIsoUtc(Clock::actual().now());
    if (!leerFechaIso(*texto))
        throw BackendError(
            "22007", "invalid input syntax for type timestamp with time zone: \"" + *texto + "\"",
            std::string("parámetro ") + nombre);
    return *texto;
}

void marcarActualizado(const SqliteBackend &b, const std::string &tabla, Json &valores) {
    const Tabla *t = b.esquema().tabla(tabla);
    const Columna *c = t ? t->columna("updated_at") : nullptr;
    // An unknown table, or an updated_at column of another type, leaves valores untouched;
    // otherwise any value already there is overwritten.
    if (c && c->tipo == TipoColumna::Instante)
        valores["updated_at"] = Clock::actual().now().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace qx::sqlite

/*
 * Reads typed fields out of one JSON row and refuses a value of another type with ErrorTipo. Each
 * reader that takes a key ends up in buscarClave, which checks that the row is an object and
 * searches its keys; valor then folds null into missing, and the reader checks the type before
 * taking the value. The readers with a default wrap the optional ones, and the date readers build
 * on leerTexto, so a wrong type throws there too. The only shared state is two constant empty
 * containers.
 */
#include "core/util/json_lectura.h"

#include "core/util/fechas.h"

#include <limits>

namespace qx {

namespace {

// Names the type that arrived, for the error texts: leerEntero on 2.5 ends in "se esperaba un
// número entero y llegó un número real".
const char *nombreTipo(const Json &v) {
    switch (v.type()) {
    case Json::value_t::null:
        return "nulo";
    case Json::value_t::boolean:
        return "un valor verdadero/falso";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return "un número entero";
    case Json::value_t::number_float:
        return "un número real";
    case Json::value_t::string:
        return "un texto";
    case Json::value_t::array:
        return "una lista";
    case Json::value_t::object:
        return "un objeto";
    case Json::value_t::binary:
        return "datos binarios";
    case Json::value_t::discarded:
        break;
    }
    return "un valor no válido";
}

// The message never carries the value itself: rows hold PINs and other secrets.
[[noreturn]] void fallo(std::string_view clave, const char *esperado, const Json &valor) {
    throw ErrorTipo(std::string(clave), "Tipo incorrecto en '" + std::string(clave) +
                                            "': se esperaba " + esperado + " y llegó " +
                                            nombreTipo(valor));
}

// Without this check, get_ref in buscarClave would throw the JSON library's own exception instead
// of ErrorTipo. The key is left empty because the row itself is wrong.
void exigirFila(const Json &fila) {
    if (!fila.is_object())
        throw ErrorTipo("", std::string("Se esperaba una fila (un objeto JSON) y llegó ") +
                                nombreTipo(fila));
}

// The non-null value under `clave`, or nullptr.
const Json *valor(const Json &fila, std::string_view clave) {
    const Json *v = buscarClave(fila, clave);
    return v && !v->is_null() ? v : nullptr;
}

// Static, because leerObjeto returns a reference and a local empty object would be gone by then.
const Json &vacioObjeto() {
    static const Json vacio = Json::object();
    return vacio;
}

const Json &vacioLista() {
    static const Json vacio = Json::array();
    return vacio;
}

}  // namespace

// The pointer goes into `fila`, so it holds only while the row lives and its keys are not changed.
// The search is linear and the first match wins.
const Json *buscarClave(const Json &fila, std::string_view clave) {
    exigirFila(fila);
    // Compared in place: no copy of the key is made for each look-up.
    for (const auto &[k, v] : fila.get_ref<const Json::object_t &>())
        if (k == clave) return &v;
    return nullptr;
}

bool tieneValor(const Json &fila, std::string_view clave) { return valor(fila, clave) != nullptr; }

std::optional<std::string> leerTexto(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return std::nullopt;
    if (!v->is_string()) fallo(clave, "un texto", *v);
    return v->get<std::string>();
}

// The default replaces only a missing or null value; a number under the key still throws.
std::string leerTexto(const Json &fila, std::string_view clave, std::string_view porDefecto) {
    auto t = leerTexto(fila, clave);
    return t ? std::move(*t) : std::string(porDefecto);
}

std::optional<std::int64_t> leerEntero(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return std::nullopt;
    // The parser stores non-negative integers as unsigned, and is_number_integer() is true for
    // those too, so this branch must come first: 9223372036854775808 throws here instead of
    // turning negative below.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw ErrorTipo(std::string(clave),
                            "Número entero fuera de rango en '" + std::string(clave) + "'");
        return std::int64_t(u);
    }
    if (!v->is_number_integer()) fallo(clave, "un número entero", *v);
    return v->get<std::int64_t>();
}

std::int64_t leerEntero(const Json &fila, std::string_view clave, std::int64_t porDefecto) {
    return leerEntero(fila, clave).value_or(porDefecto);
}

std::optional<double> leerReal(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return std::nullopt;
    if (!v->is_number())  // is_number() is false for booleans
        fallo(clave, "un número", *v);
    return v->get<double>();
}

double leerReal(const Json &fila, std::string_view clave, double porDefecto) {
    return leerReal(fila, clave).value_or(porDefecto);
}

std::optional<bool> leerBool(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) fallo(clave, "un valor verdadero/falso", *v);
    return v->get<bool>();
}

bool leerBool(const Json &fila, std::string_view clave, bool porDefecto) {
    return leerBool(fila, clave).value_or(porDefecto);
}

// Returns a reference into `fila` or to the shared empty object, so the row must outlive the
// result: do not pass a temporary.
const Json &leerObjeto(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return vacioObjeto();
    if (!v->is_object()) fallo(clave, "un objeto", *v);
    return *v;
}

const Json &leerLista(const Json &fila, std::string_view clave) {
    const Json *v = valor(fila, clave);
    if (!v) return vacioLista();
    if (!v->is_array()) fallo(clave, "una lista", *v);
    return *v;
}

std::vector<std::string> leerListaTextos(const Json &fila, std::string_view clave) {
    std::vector<std::string> textos;
    for (const Json &item : leerLista(fila, clave)) {
        // A bad item is reported under the list's key, and a null item is refused as well.
        if (!item.is_string()) fallo(clave, "una lista de textos", item);
        textos.push_back(item.get<std::string>());
    }
    return textos;
}

// Unlike leerListaTextos, a null item is kept, as the text "null".
std::vector<std::string> leerListaComoTextos(const Json &fila, std::string_view clave) {
    std::vector<std::string> textos;
    for (const Json &item : leerLista(fila, clave))
        textos.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    return textos;
}

std::optional<QDateTime> leerFecha(const Json &fila, std::string_view clave) {
    const auto texto = leerTexto(fila, clave);
    if (!texto) return std::nullopt;
    // An empty text is a value, so it reaches leerFechaIso and is not read as missing.
    auto fecha = leerFechaIso(*texto);
    if (!fecha)
        throw ErrorTipo(std::string(clave), "Fecha no válida en '" + std::string(clave) +
                                                "': se esperaba un texto ISO-8601");
    return fecha;
}

std::optional<QDateTime> leerFechaLocal(const Json &fila, std::string_view clave) {
    auto fecha = leerFecha(fila, clave);
    if (fecha) *fecha = enHoraLocal(*fecha);
    return fecha;
}

// Here `valor` is the parameter, which hides the helper of that name.
const Json &comoObjeto(const Json &valor, std::string_view donde) {
    if (!valor.is_object()) fallo(donde, "un objeto", valor);
    return valor;
}

}  // namespace qx

/*
 * Writes a Query as the URL parameters of the REST interface. parametrosSelect gathers the column
 * list, the filters (through parametrosFiltros and valorFiltro), the order and the limit. All of
 * these stay plain text until codificarParametros percent-encodes names and values in one pass; a
 * value encoded earlier would be encoded twice.
 */
#include "core/backend/supabase/postgrest.h"

#include "core/backend/backend_error.h"

namespace qx::supabase {

namespace {

// Items of an in-list that hold a delimiter of the list syntax, a quote, a backslash or
// white space are written between double quotes, with " and \ escaped.
std::string elementoLista(const Json &valor) {
    if (!valor.is_string()) return textoValor(valor);
    const std::string &texto = valor.get_ref<const std::string &>();
    // An empty string needs the quotes to show as an item: in.("") rather than in.().
    bool comillas = texto.empty();
    for (char c : texto) {
        if (c == ',' || c == '(' || c == ')' || c == '"' || c == '\\' || c == '.' || c == ':' ||
            c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            comillas = true;
            break;
        }
    }
    if (!comillas) return texto;
    // For example, a"b,c is written as "a\"b,c", a single item despite its comma.
    std::string salida = "\"";
    for (char c : texto) {
        if (c == '"' || c == '\\') salida += '\\';
        salida += c;
    }
    salida += '"';
    return salida;
}

}  // namespace

// Strings go without JSON quotes; the rest as JSON writes it, such as 12.5, true or null.
std::string textoValor(const Json &valor) {
    if (valor.is_string()) return valor.get<std::string>();
    return valor.dump();
}

std::string valorFiltro(const Filter &filtro) {
    const std::string op = nombreOperador(filtro.op);
    switch (filtro.op) {
    case FilterOp::In: {
        std::string lista;
        auto agregar = [&lista](const Json &v) {
            // An empty list means no item came before: elementoLista never returns empty text,
            // since an empty string comes back as two quotes.
            if (!lista.empty()) lista += ',';
            lista += elementoLista(v);
        };
        if (filtro.value.is_array())
            for (const auto &v : filtro.value) agregar(v);
        else
            agregar(filtro.value);
        return op + ".(" + lista + ")";
    }
    case FilterOp::Is:
        if (filtro.value.is_null()) return op + ".null";
        if (filtro.value.is_boolean()) return op + (filtro.value.get<bool>() ? ".true" : ".false");
        // Thrown while the parameters are being built, so parametrosFiltros and parametrosSelect
        // can throw it too.
        throw BackendError(codigos::valorInvalido, "\"is\" solo admite null, true o false",
                           "columna " + filtro.column);
    case FilterOp::Ilike: {
        // The REST syntax takes * for %, which would otherwise be a URL escape.
        std::string patron = textoValor(filtro.value);
        for (char &c : patron)
            if (c == '%') c = '*';
        // The pattern %ana% leaves as ilike.*ana*, and a * already in the text acts as a wildcard
        // as well.
        return op + "." + patron;
    }
    default:
        // No list quoting here: commas and parentheses in a single value are not delimiters.
        return op + "." + textoValor(filtro.value);
    }
}

// White space inside double quotes belongs to the column name and stays: id, "mi col" becomes
// id,"mi col".
std::string columnasSinEspacios(const std::string &columnas) {
    std::string salida;
    bool entreComillas = false;
    for (char c : columnas) {
        if (c == '"') entreComillas = !entreComillas;
        if (!entreComillas && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) continue;
        salida += c;
    }
    return salida;
}

std::string textoOrden(const std::vector<OrderBy> &orden) {
    std::string salida;
    for (const auto &o : orden) {
        if (!salida.empty()) salida += ',';
        salida += o.column + (o.ascending ? ".asc" : ".desc");
        // Without nullsFirst the server's own placing of nulls applies. A full result looks like
        // fecha.desc.nullslast,id.asc.
        if (o.nullsFirst) salida += *o.nullsFirst ? ".nullsfirst" : ".nullslast";
    }
    return salida;
}

Parametros parametrosFiltros(const Query &consulta) {
    Parametros p;
    // Repeated columns are kept as separate parameters, so a range can use gte and lt on the same
    // column.
    for (const auto &f : consulta.filters) p.emplace_back(f.column, valorFiltro(f));
    return p;
}

Parametros parametrosSelect(const Query &consulta) {
    Parametros p;
    p.emplace_back("select", columnasSinEspacios(consulta.columns.empty() ? std::string("*")
                                                                          : consulta.columns));
    for (auto &f : parametrosFiltros(consulta)) p.push_back(std::move(f));
    if (!consulta.order.empty()) p.emplace_back("order", textoOrden(consulta.order));
    // Tests whether a limit was set, not its value: a limit of 0 is still sent.
    if (consulta.limit) p.emplace_back("limit", std::to_string(*consulta.limit));
    return p;
}

QByteArray codificarParametros(const Parametros &parametros) {
    QByteArray salida;
    for (const auto &[clave, valor] : parametros) {
        if (!salida.isEmpty()) salida += '&';
        // Encoding each side apart keeps a & or = inside a value from splitting the query: eq.a&b
        // becomes eq.a%26b.
        salida += QByteArray::fromStdString(clave).toPercentEncoding();
        salida += '=';
        salida += QByteArray::fromStdString(valor).toPercentEncoding();
    }
    return salida;
}

// A slash is encoded too (%2F), so a path with folders must be passed one segment at a time.
QByteArray codificarSegmento(const std::string &segmento) {
    return QByteArray::fromStdString(segmento).toPercentEncoding();
}

// Accepts ASCII letters, digits and underscore, with no digit first: "_x1" passes, while "2fa",
// "a.b" and an empty name don't.
bool esIdentificador(const std::string &nombre) {
    if (nombre.empty() || (nombre[0] >= '0' && nombre[0] <= '9')) return false;
    for (char c : nombre) {
        const bool valido =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!valido) return false;
    }
    return true;
}

}  // namespace qx::supabase

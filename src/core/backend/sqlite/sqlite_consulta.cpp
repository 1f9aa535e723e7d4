/*
 * Turns the REST style of query (column lists, filters, order, limit) into SQLite statements and
 * builds the JSON answer from their rows. ejecutarSeleccion parses the column text, resolves it
 * against the schema into a tree of Nodo, hangs the filters on that tree and derives the WHERE
 * text from it. Without embedded relations one statement fills the objects directly; otherwise the
 * root rows come first, and proyectar and cargarRelacion call each other to fetch the levels below
 * under one savepoint. Condicion grows its text and values in step, so the order of the "?" marks
 * is the order of binding. registrarFunciones must have run on a connection before an ilike filter
 * is prepared there.
 */
#include "core/backend/sqlite/sqlite_consulta.h"

#include <QList>
#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace qx::sqlite {

// ---------------------------------------------------------------- column lists

namespace {

// Recursive descent over the column list, one character of lookahead at a time: lista reads
// elements separated by commas, elemento reads one of them and calls lista again for what stands
// in parentheses. The state is the position p_ and the depth nivel_, so an object parses its text
// once.
class AnalizadorColumnas {
public:
    explicit AnalizadorColumnas(const std::string &texto) : t_(texto) {}

    // The list must use up the whole text. In "a)b", lista stops at the parenthesis after "a", and
    // the leftover is reported here instead of being silently dropped.
    std::vector<ElementoSeleccion> analizar() {
        auto v = lista();
        espacios();
        if (p_ != t_.size()) fallo("texto inesperado");
        return v;
    }

private:
    // Relations nest a few levels at most; the bound keeps a hostile list of thousands of
    // parentheses from exhausting the stack of this descent.
    static constexpr int kNivelesMaximos = 32;
    // A reference, not a copy: the text must outlive the analyser. analizarColumnas keeps to this
    // by using a temporary within a single expression.
    const std::string &t_;
    size_t p_ = 0;
    int nivel_ = 0;

    // Positions count bytes from 1, so an error at the very start says position 1. It reports
    // where p_ stands, which is after any spaces that ver or nombre skipped.
    [[noreturn]] void fallo(const std::string &que) const {
        throw BackendError("PGRST100", "failed to parse select parameter (" + t_ + ")",
                           que + " en la posición " + std::to_string(p_ + 1));
    }
    void espacios() {
        while (p_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[p_]))) ++p_;
    }
    // Skips spaces before looking, so p_ may move even when the answer is false; the character
    // itself is left for the caller to consume with ++p_.
    bool ver(char c) {
        espacios();
        return p_ < t_.size() && t_[p_] == c;
    }
    static bool caracterDeNombre(unsigned char c) {
        // Bytes from 0x80 up belong to multibyte UTF-8 characters; accepting them lets a name such
        // as "año" through whole. Whether the name exists is settled later against the schema.
        return std::isalnum(c) || c == '_' || c >= 0x80;
    }
    std::string nombre() {
        espacios();
        const size_t inicio = p_;
        while (p_ < t_.size() && caracterDeNombre(static_cast<unsigned char>(t_[p_]))) ++p_;
        if (inicio == p_) fallo("se esperaba un nombre");
        return t_.substr(inicio, p_ - inicio);
    }
    // Reads at least one element, so a trailing comma as in "a," fails with a missing name. The
    // empty list of "rel()" is accepted by elemento, which does not call this when the parenthesis
    // closes at once.
    std::vector<ElementoSeleccion> lista() {
        std::vector<ElementoSeleccion> v;
        for (;;) {
            v.push_back(elemento());
            if (!ver(',')) break;
            ++p_;
        }
        return v;
    }
    ElementoSeleccion elemento() {
        ElementoSeleccion e;
        // A star returns the element as constructed, the same value that analizarColumnas gives
        // for a blank text.
        if (ver('*')) {
            ++p_;
            return e;
        }
        std::string n = nombre();
        // What precedes a single colon is the key in the answer, and the real name follows:
        // "cliente:empresas(nombre)" reads empresas and answers it under cliente. A second colon
        // would be a cast such as "importe::text", which is refused here rather than read as an
        // empty name.
        if (ver(':')) {
            ++p_;
            if (ver(':')) fallo("conversión de tipo no admitida");
            e.clave = n;
            n = nombre();
        }
        e.nombre = n;
        if (e.clave.empty()) e.clave = n;
        bool conPista = false;
        // Hints come in any order between the name and the parenthesis.
        // "empresas!empresa_id!inner(nombre)" sets pista to empresa_id and interior to true; a
        // second hint that is neither inner nor left is an error, since one column must settle the
        // relation.
        while (ver('!')) {
            ++p_;
            const std::string h = nombre();
            conPista = true;
            if (h == "inner")
                e.interior = true;
            else if (h == "left")
                e.interior = false;
            else if (e.pista.empty())
                e.pista = h;
            else
                fallo("demasiadas indicaciones");
        }
        if (ver('(')) {
            ++p_;
            // Counts the parentheses open at this moment, not those in the whole text: the
            // decrement after the closing one lets siblings reuse the level. The 33rd nested
            // relation fails before lista is entered again.
            if (++nivel_ > kNivelesMaximos) fallo("demasiados niveles de relaciones anidadas");
            e.tipo = ElementoSeleccion::Tipo::Relacion;
            if (!ver(')')) e.hijos = lista();
            if (!ver(')')) fallo("se esperaba )");
            ++p_;
            --nivel_;
        } else {
            // Hints describe a join, so on a plain column, as in "nombre!inner", they are an error
            // and not ignored.
            if (conPista) fallo("se esperaba (");
            e.tipo = ElementoSeleccion::Tipo::Columna;
        }
        return e;
    }
};

}  // namespace

std::vector<ElementoSeleccion> analizarColumnas(const std::string &texto) {
    bool vacio =
        std::all_of(texto.begin(), texto.end(), [](unsigned char c) { return std::isspace(c); });
    if (vacio) return {ElementoSeleccion{}};
    return AnalizadorColumnas(texto).analizar();
}

// ---------------------------------------------------------------- conditions

void Condicion::y(const std::string &fragmento, const std::vector<Valor> &vals) {
    // Each fragment gets its own parentheses, so an operator inside it cannot regroup with the AND
    // that joins it to the next. Adding "a = ?" and then "0" gives "(a = ?) AND (0)". The values
    // passed must follow the order of the marks in the fragment, as binding goes by position.
    sql += (sql.empty() ? "(" : " AND (") + fragmento + ")";
    valores.insert(valores.end(), vals.begin(), vals.end());
}

// The reference points into `esquema`, which must outlive whatever keeps it; Nodo holds such a
// pointer during a read.
const Tabla &tablaOError(const Esquema &esquema, const std::string &nombre) {
    if (const Tabla *t = esquema.tabla(nombre)) return *t;
    throw BackendError(codigos::tablaDesconocida,
                       "relation \"public." + nombre + "\" does not exist");
}

const Columna &columnaOError(const Tabla &tabla, const std::string &nombre) {
    if (const Columna *c = tabla.columna(nombre)) return *c;
    throw BackendError(codigos::columnaDesconocida,
                       "column " + tabla.nombre + "." + nombre + " does not exist");
}

namespace {

[[noreturn]] void filtroIlegible(const Filter &f) {
    throw BackendError(
        "PGRST100", std::string("failed to parse filter (") + nombreOperador(f.op) + "." +
                        (f.value.is_string() ? f.value.get<std::string>() : f.value.dump()) + ")");
}

// "true"/"false"/"null" may come as JSON or as text (as the REST interface writes them).
std::optional<std::string> palabraIs(const Json &v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (s == "null" || s == "true" || s == "false") return s;
    }
    return std::nullopt;
}

}  // namespace

void anadirFiltro(Condicion &cond, const Tabla &tabla, const std::string &alias, const Filter &f) {
    // A filter's value reaches the hosted engine as a text parameter.
    comprobarTextosParametro(f.value, "filtro ", f.column);
    // The column is looked up before any SQL is written, and the identifier put into the text is
    // the schema's own, quoted. The filter's value travels as a bound parameter, encoded for the
    // type of this column.
    const Columna &col = columnaOError(tabla, f.column);
    const std::string ref = alias + "." + citar(col.nombre);
    auto comparar = [&](const char *op) {
        cond.y(ref + " " + op + " ?", {codificar(col, f.value)});
    };
    switch (f.op) {
    case FilterOp::Eq:
        comparar("=");
        return;
    // NULL <> x is unknown: rows with NULL stay out, as in PostgreSQL.
    case FilterOp::Neq:
        comparar("<>");
        return;
    case FilterOp::Gt:
        comparar(">");
        return;
    case FilterOp::Gte:
        comparar(">=");
        return;
    case FilterOp::Lt:
        comparar("<");
        return;
    case FilterOp::Lte:
        comparar("<=");
        return;
    case FilterOp::In: {
        if (!f.value.is_array()) filtroIlegible(f);
        // No value can belong to an empty list, so the condition is the constant 0, which is false
        // for every row. It still joins the other filters through AND, as any fragment does.
        if (f.value.empty()) {
            cond.y("0");
            return;
        }
        std::vector<Valor> vals;
        std::string marcas;
        for (const auto &v : f.value) {
            vals.push_back(codificar(col, v));
            marcas += marcas.empty() ? "?" : ", ?";
        }
        cond.y(ref + " IN (" + marcas + ")", vals);
        return;
    }
    case FilterOp::Is: {
        auto palabra = palabraIs(f.value);
        if (!palabra) filtroIlegible(f);
        if (*palabra == "null") {
            cond.y(ref + " IS NULL");
            return;
        }
        // IS TRUE and IS FALSE make sense for booleans alone, and PostgreSQL rejects them
        // elsewhere with this code. The test has to come after the null case, because IS NULL is
        // valid for a column of any type.
        if (col.tipo != TipoColumna::Booleano)
            throw BackendError("42804", "argument of IS " +
                                            std::string(*palabra == "true" ? "TRUE" : "FALSE") +
                                            " must be type boolean, not type " + col.tipoPg);
        // A NULL compared with 1 or 0 is unknown, so such rows match neither word, just as with IS
        // TRUE and IS FALSE in PostgreSQL.
        cond.y(ref + (*palabra == "true" ? " = 1" : " = 0"));
        return;
    }
    case FilterOp::Ilike:
        if (!f.value.is_string()) filtroIlegible(f);
        if (col.tipo != TipoColumna::Texto)
            throw BackendError("42883", "operator does not exist: " + col.tipoPg + " ~~* unknown");
        // SQLite's own LIKE folds case for ASCII letters alone by default, so "Ñ" and "ñ" would
        // differ. The function takes the value first and the pattern second.
        cond.y("qx_ilike(" + ref + ", ?)", {f.value.get<std::string>()});
        return;
    }
}

// ---------------------------------------------------------------- ilike

namespace {

struct Elemento {
    enum Tipo { Literal, Uno, Cualquiera } tipo;
    char32_t c = 0;
};

// Splits the pattern into literals, single wildcards and runs. A backslash makes the next
// character literal, so "50\%" ends in a real percent sign, while a backslash at the very end
// stands for itself. Consecutive "%" collapse into one, because "a%%b" matches exactly what "a%b"
// does.
std::vector<Elemento> compilarPatron(const std::u32string &p) {
    std::vector<Elemento> out;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i] == U'\\' && i + 1 < p.size())
            out.push_back({Elemento::Literal, p[++i]});
        else if (p[i] == U'%') {
            if (out.empty() || out.back().tipo != Elemento::Cualquiera)
                out.push_back({Elemento::Cualquiera});
        } else if (p[i] == U'_')
            out.push_back({Elemento::Uno});
        else
            out.push_back({Elemento::Literal, p[i]});
    }
    return out;
}

// Lower case by Unicode rules, then one element per code point. Working on code points rather than
// UTF-8 bytes is what lets "_" stand for one "ñ", which takes two bytes.
std::u32string minusculasUnicode(const std::string &utf8) {
    const QList<uint> ucs4 =
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toLower().toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

void funcionIlike(sqlite3_context *ctx, int, sqlite3_value **argv) {
    // A NULL on either side gives NULL, as the operator does in PostgreSQL, so WHERE leaves the
    // row out; answering 0 would turn the row true under a NOT.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto texto = [](sqlite3_value *v) {
        // sqlite3_value_text must come before sqlite3_value_bytes: the first may convert the value
        // to UTF-8, and the second then gives the length of that form. Building the string from
        // the length keeps any zero byte inside it.
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return p ? std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
    };
    sqlite3_result_int(ctx, coincideIlike(texto(argv[0]), texto(argv[1])) ? 1 : 0);
}

}  // namespace

bool coincideIlike(const std::string &valor, const std::string &patron) {
    const std::u32string v = minusculasUnicode(valor);
    const std::vector<Elemento> p = compilarPatron(minusculasUnicode(patron));
    // Greedy match that backtracks to the last '%'.
    size_t i = 0, j = 0;
    // `estrella` is the last "%" met and `marca` the place in the value where the text after it is
    // being tried. With "abcab" and "%ab", "ab" first fits at 0 but leaves "cab" over; `marca`
    // then moves through 1 and 2 to 3, where "ab" fits and ends the value.
    size_t estrella = std::string::npos, marca = 0;
    while (i < v.size()) {
        if (j < p.size() && p[j].tipo != Elemento::Cualquiera &&
            (p[j].tipo == Elemento::Uno || p[j].c == v[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j].tipo == Elemento::Cualquiera) {
            estrella = j++;
            marca = i;
        } else if (estrella != std::string::npos) {
            // The last "%" swallows one more character and the rest of the pattern starts over.
            // Earlier ones need no second try: moving them could only leave less of the value for
            // what follows.
            j = estrella + 1;
            i = ++marca;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j].tipo == Elemento::Cualquiera) ++j;
    // The value is used up here, so the match holds if the pattern is too, apart from a trailing
    // "%", which accepts nothing. An empty pattern therefore matches the empty text alone.
    return j == p.size();
}

// SQLite keeps functions per connection, so every connection that will run filters needs this
// call. The deterministic flag holds because the result depends on the two arguments alone, which
// lets SQLite reuse it for constant ones.
void registrarFunciones(BaseDatos &db) {
    const int rc = sqlite3_create_function_v2(db.handle(), "qx_ilike", 2,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                              nullptr, funcionIlike, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) lanzarError(db.handle(), rc, "qx_ilike");
}

// ---------------------------------------------------------------- select

namespace {

using Fila = std::vector<Json>;  // raw SQLite values, one per column of the table

// One table of the answer: the root, or an embedded relation of its parent.
struct Nodo {
    const Tabla *tabla = nullptr;
    struct Salida {
        std::string clave;
        int columna = -1;  // a column of this table, or
        int hijo = -1;     // an embedded relation
    };
    std::vector<Salida> salida;
    bool clavesUnicas = false;  // no key of `salida` repeats: rows are built without lookups
    std::vector<Nodo> hijos;
    std::vector<Filter> filtros;
    // As an embedded relation: how it joins its parent.
    std::string clave;
    // Set by "!inner": parent rows without a matching row here are dropped. Otherwise they stay,
    // with null or an empty list under this key.
    bool interior = false;
    bool esLista = false;
    // Parallel lists of column indexes, the first into the parent's table and the second into this
    // one: entry k of one equals entry k of the other in the join. Both are empty at the root.
    std::vector<int> colsPadre, colsHijo;
};

int indiceColumna(const Tabla &t, const std::string &nombre) {
    for (size_t i = 0; i < t.columnas.size(); ++i)
        if (t.columnas[i].nombre == nombre) return static_cast<int>(i);
    // Called for its exception, so that an unknown column gives the same error here as in a filter
    // or an order.
    columnaOError(t, nombre);
    return -1;
}

struct Relacion {
    std::vector<std::string> colsPadre, colsHijo;
    bool esLista = false;
};

// The relation between `padre` and `rel` through a foreign key in either direction.
Relacion resolverRelacion(const Tabla &padre, const Tabla &rel, const std::string &pista) {
    std::vector<Relacion> candidatas;
    auto encaja = [&](const ClaveAjena &fk) {
        return pista.empty() ||
               std::find(fk.columnas.begin(), fk.columnas.end(), pista) != fk.columnas.end();
    };
    // The parent holds the key: many-to-one, an object.
    for (const auto &fk : padre.clavesAjenas)
        if (fk.tablaRef == rel.nombre && encaja(fk))
            candidatas.push_back({fk.columnas, fk.columnasRef, false});
    // The related table holds the key: a list, unless its key columns are unique.
    if (rel.nombre != padre.nombre)
        for (const auto &fk : rel.clavesAjenas)
            if (fk.tablaRef == padre.nombre && encaja(fk))
                candidatas.push_back({fk.columnasRef, fk.columnas, !rel.esUnica(fk.columnas)});
    // An unknown pair of tables and a hint that fits no key both end here. With two keys to the
    // same table and no hint there are two candidates, and choosing one would quietly answer the
    // wrong rows, hence the second error with the way to name the column.
    if (candidatas.empty())
        throw BackendError(codigos::relacionDesconocida, "Could not find a relationship between '" +
                                                             padre.nombre + "' and '" + rel.nombre +
                                                             "' in the schema cache");
    if (candidatas.size() > 1)
        throw BackendError("PGRST201",
                           "Could not embed because more than one relationship was found for '" +
                               padre.nombre + "' and '" + rel.nombre + "'",
                           {},
                           "Indica la columna de la relación: " + rel.nombre + "!<columna>(...)");
    return candidatas.front();
}

// Resolves the parsed elements against the schema, one node per table, calling itself for each
// relation. Unknown columns and relations fail here, before any SQL runs. The key tested in `n`
// must be complete when clavesUnicas is worked out, so that step comes last.
Nodo construirNodo(const Esquema &esquema, const Tabla &t,
                   const std::vector<ElementoSeleccion> &elementos) {
    Nodo n;
    n.tabla = &t;
    n.salida.reserve(elementos.size() == 1 ? t.columnas.size()
                                           : elementos.size() + t.columnas.size());
    for (const auto &e : elementos) {
        switch (e.tipo) {
        case ElementoSeleccion::Tipo::Todas:
            for (size_t i = 0; i < t.columnas.size(); ++i)
                n.salida.push_back({t.columnas[i].nombre, static_cast<int>(i), -1});
            break;
        case ElementoSeleccion::Tipo::Columna:
            n.salida.push_back({e.clave, indiceColumna(t, e.nombre), -1});
            break;
        case ElementoSeleccion::Tipo::Relacion: {
            const Tabla *rt = esquema.tabla(e.nombre);
            if (!rt)
                throw BackendError(codigos::relacionDesconocida,
                                   "Could not find a relationship between '" + t.nombre +
                                       "' and '" + e.nombre + "' in the schema cache");
            const Relacion r = resolverRelacion(t, *rt, e.pista);
            Nodo h = construirNodo(esquema, *rt, e.hijos);
            h.clave = e.clave;
            h.interior = e.interior;
            h.esLista = r.esLista;
            for (const auto &c : r.colsPadre) h.colsPadre.push_back(indiceColumna(t, c));
            for (const auto &c : r.colsHijo) h.colsHijo.push_back(indiceColumna(*rt, c));
            // The child's index is taken before it is pushed, so it equals its final position in
            // `hijos`. proyectar uses the same number for the rows it loads for that child.
            n.salida.push_back({e.clave, -1, static_cast<int>(n.hijos.size())});
            n.hijos.push_back(std::move(h));
            break;
        }
        }
    }
    // "*" alone gives the table's columns, unique by the schema; else compare the keys.
    n.clavesUnicas = true;
    // The size is tested before front(), as the list is empty for "rel()". That node answers empty
    // objects, which is useful when the relation serves just to filter its parent.
    if (elementos.size() != 1 || elementos.front().tipo != ElementoSeleccion::Tipo::Todas)
        for (size_t i = 0; i < n.salida.size() && n.clavesUnicas; ++i)
            for (size_t j = i + 1; j < n.salida.size(); ++j)
                if (n.salida[i].clave == n.salida[j].clave) {
                    n.clavesUnicas = false;
                    break;
                }
    return n;
}

// A filter "empresas.nombre" belongs to the embedded relation with that key.
void repartirFiltro(Nodo &raiz, const Filter &f) {
    // Walks down one level per dot: "empresas.sectores.nombre" goes to the child with key
    // empresas, then to its child sectores, and leaves the filter on nombre there. The match is on
    // the answer's key, so an aliased relation is filtered by its alias. The pointer into `hijos`
    // holds because the tree no longer grows.
    Nodo *n = &raiz;
    std::string resto = f.column;
    for (size_t punto = resto.find('.'); punto != std::string::npos; punto = resto.find('.')) {
        const std::string clave = resto.substr(0, punto);
        auto it = std::find_if(n->hijos.begin(), n->hijos.end(),
                               [&](const Nodo &h) { return h.clave == clave; });
        if (it == n->hijos.end())
            throw BackendError("PGRST108",
                               "'" + clave + "' is not an embedded resource in this request");
        n = &*it;
        resto = resto.substr(punto + 1);
    }
    Filter g = f;
    g.column = resto;
    columnaOError(*n->tabla, resto);
    n->filtros.push_back(std::move(g));
}

// The node's own filters, and for each "!inner" relation the condition that it has rows.
void anadirCondiciones(const Nodo &n, const std::string &alias, Condicion &cond, int &contador) {
    for (const auto &f : n.filtros) anadirFiltro(cond, *n.tabla, alias, f);
    for (const auto &h : n.hijos) {
        // A relation without "!inner" puts nothing on its parent; its own filters are applied when
        // cargarRelacion reads it, and they thin out the related rows, not the parents.
        if (!h.interior) continue;
        // The counter is shared across the recursion, so no two subqueries of one statement get
        // the same alias. An inner relation reads as EXISTS (SELECT 1 FROM "empresas" t1 WHERE
        // (t1."id" = t0."empresa_id") AND ...). EXISTS, unlike a JOIN, does not repeat the parent
        // when several rows match.
        const std::string a = "t" + std::to_string(++contador);
        Condicion sub;
        for (size_t k = 0; k < h.colsHijo.size(); ++k)
            sub.y(a + "." + citar(h.tabla->columnas[h.colsHijo[k]].nombre) + " = " + alias + "." +
                  citar(n.tabla->columnas[h.colsPadre[k]].nombre));
        anadirCondiciones(h, a, sub, contador);
        cond.y("EXISTS (SELECT 1 FROM " + citar(h.tabla->nombre) + " " + a + " WHERE " + sub.sql +
                   ")",
               sub.valores);
    }
}

// Appends `alias."col"` to `s` (built in place: it runs on every read).
void anadirColumna(std::string &s, const std::string &alias, const std::string &nombre) {
    s += alias;
    s += '.';
    if (nombre.find('"') == std::string::npos) {
        s += '"';
        s += nombre;
        s += '"';
    } else {
        s += citar(nombre);
    }
}

// Appends `alias."col1", alias."col2", ...` of every column of `t` to `s`.
void anadirColumnas(std::string &s, const Tabla &t, const std::string &alias) {
    bool primera = true;
    for (const auto &c : t.columnas) {
        if (!primera) s += ", ";
        primera = false;
        anadirColumna(s, alias, c.nombre);
    }
}

std::string listaColumnas(const Tabla &t, const std::string &alias) {
    std::string s;
    anadirColumnas(s, t, alias);
    return s;
}

// The columns of `n`'s table a read of it needs, ascending: those it answers, those that
// join its embedded relations, and those that join it to its parent. Never empty.
std::vector<int> columnasLeidas(const Nodo &n) {
    // Repeats are expected, as a join column is often answered too: with 3 and 1 answered and 1 as
    // the join column, the list 3, 1, 1 becomes 1, 3. Leaving out a join column would make claveDe
    // see null and lose the relation.
    std::vector<int> cols;
    for (const auto &s : n.salida)
        if (s.columna >= 0) cols.push_back(s.columna);
    for (const auto &h : n.hijos) cols.insert(cols.end(), h.colsPadre.begin(), h.colsPadre.end());
    cols.insert(cols.end(), n.colsHijo.begin(), n.colsHijo.end());
    if (cols.empty()) cols.push_back(0);
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    return cols;
}

// The read's statement of the columns `cols` (in that order), with its values bound.
Sentencia sentenciaDeLectura(BaseDatos &db, const Tabla &t, const std::vector<int> &cols,
                             const std::string &alias, const Condicion &cond,
                             const std::string &cola, const std::vector<Valor> &valoresCola) {
    std::string sql;
    sql.reserve(64 + cols.size() * (alias.size() + 24) + cond.sql.size() + cola.size());
    sql += "SELECT ";
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) sql += ", ";
        anadirColumna(sql, alias, t.columnas[static_cast<size_t>(cols[i])].nombre);
    }
    sql += " FROM ";
    sql += citar(t.nombre);
    sql += ' ';
    sql += alias;
    if (!cond.sql.empty()) {
        sql += " WHERE ";
        sql += cond.sql;
    }
    sql += cola;
    Sentencia s = db.preparar(sql);
    s.enlazarTodos(cond.valores);
    // Parameters count from 1 and the WHERE values come first, as `cola` follows them in the text:
    // with two condition values, the limit binds at position 3.
    for (size_t i = 0; i < valoresCola.size(); ++i)
        s.enlazar(static_cast<int>(cond.valores.size() + i + 1), valoresCola[i]);
    return s;
}

// The rows of `n`'s table: only the columns the node needs are read, the others stay null.
std::vector<Fila> leerFilas(BaseDatos &db, const Nodo &n, const std::string &alias,
                            const Condicion &cond, const std::string &cola,
                            const std::vector<Valor> &valoresCola) {
    const std::vector<int> cols = columnasLeidas(n);
    Sentencia s = sentenciaDeLectura(db, *n.tabla, cols, alias, cond, cola, valoresCola);
    std::vector<Fila> filas;
    while (s.paso()) {
        // The row is as wide as the table although fewer columns were read, so the indexes kept in
        // Nodo work on it directly.
        Fila f(n.tabla->columnas.size());
        for (size_t k = 0; k < cols.size(); ++k)
            f[static_cast<size_t>(cols[k])] = s.crudo(static_cast<int>(k));
        filas.push_back(std::move(f));
    }
    return filas;
}

// The join key of a row (null when any part is null: such a row joins nothing).
Json claveDe(const Fila &f, const std::vector<int> &cols) {
    Json k = Json::array();
    for (int c : cols) {
        if (f[static_cast<size_t>(c)].is_null()) return nullptr;
        k.push_back(f[static_cast<size_t>(c)]);
    }
    return k;
}

// Turns a key part back into a bound value in the form SQLite gave it, before any decoding, so the
// comparison in the child table uses the stored value.
Valor valorCrudo(const Json &v) {
    if (v.is_number_integer()) return v.get<long long>();
    if (v.is_number_float()) return v.get<double>();
    if (v.is_string()) return v.get<std::string>();
    return std::monostate{};
}

Json proyectar(BaseDatos &db, const Nodo &n, const std::vector<Fila> &filas);

// The rows of relation `h` for every parent row, grouped by join key. Fetched in
// batches ("key IN (...)") rather than one query per parent row.
std::map<Json, std::vector<Json>> cargarRelacion(BaseDatos &db, const Nodo &h,
                                                 const std::vector<Fila> &padres) {
    // Many parents often share a key: 1000 rows pointing at 30 companies ask for 30 keys. Parents
    // with a null key add nothing, and if no key remains no statement runs.
    std::set<Json> unicas;
    for (const auto &f : padres) {
        Json k = claveDe(f, h.colsPadre);
        if (!k.is_null()) unicas.insert(std::move(k));
    }
    const std::vector<Json> claves(unicas.begin(), unicas.end());
    std::map<Json, std::vector<Json>> grupos;
    // Bounds the parameters of one statement: 1000 distinct keys go in batches of 400, 400 and
    // 200. As keys are distinct, the rows of one key arrive in a single batch, and the order by
    // rowid within each group survives the split.
    constexpr size_t lote = 400;
    for (size_t inicio = 0; inicio < claves.size(); inicio += lote) {
        const size_t fin = std::min(claves.size(), inicio + lote);
        Condicion cond;
        std::vector<Valor> vals;
        std::string marcas;
        for (size_t i = inicio; i < fin; ++i) {
            std::string una;
            for (const auto &v : claves[i]) {
                vals.push_back(valorCrudo(v));
                una += una.empty() ? "?" : ", ?";
            }
            // A key of two columns needs row values: "(t0.a, t0.b) IN (VALUES (?, ?), (?, ?))".
            // SQLite takes a list of rows after IN as a VALUES query, not as a bare list, which is
            // why the two forms below differ.
            if (h.colsHijo.size() > 1) una = "(" + una + ")";
            marcas += (marcas.empty() ? "" : ", ") + una;
        }
        std::string destino;
        for (int c : h.colsHijo)
            destino += (destino.empty() ? "t0." : ", t0.") +
                       citar(h.tabla->columnas[static_cast<size_t>(c)].nombre);
        if (h.colsHijo.size() == 1)
            cond.y(destino + " IN (" + marcas + ")", vals);
        else
            cond.y("(" + destino + ") IN (VALUES " + marcas + ")", vals);
        int contador = 0;
        anadirCondiciones(h, "t0", cond, contador);
        const std::vector<Fila> filas = leerFilas(db, h, "t0", cond, " ORDER BY t0.rowid", {});
        // One object per row and in the same order, so index i pairs each object with the raw row
        // that holds its join key. This call also loads the relations below `h`.
        const Json objetos = proyectar(db, h, filas);
        for (size_t i = 0; i < filas.size(); ++i)
            grupos[claveDe(filas[i], h.colsHijo)].push_back(objetos[i]);
    }
    return grupos;
}

Json proyectar(BaseDatos &db, const Nodo &n, const std::vector<Fila> &filas) {
    std::vector<std::map<Json, std::vector<Json>>> relaciones;
    relaciones.reserve(n.hijos.size());
    // Relations are loaded for the whole set of rows before any object is built, so the number of
    // statements depends on distinct keys and not on rows. Entry i belongs to `n.hijos[i]`.
    for (const auto &h : n.hijos) relaciones.push_back(cargarRelacion(db, h, filas));

    Json out = Json::array();
    for (const auto &f : filas) {
        Json o = Json::object();
        auto &objeto = o.get_ref<Json::object_t &>();
        if (n.clavesUnicas) objeto.reserve(n.salida.size());
        // With unique keys each one is appended; else a later one replaces an earlier.
        auto poner = [&](const std::string &clave, Json valor) {
            if (n.clavesUnicas)
                objeto.Json::object_t::Container::emplace_back(clave, std::move(valor));
            else
                o[clave] = std::move(valor);
        };
        for (const auto &s : n.salida) {
            if (s.columna >= 0) {
                poner(s.clave, decodificar(n.tabla->columnas[static_cast<size_t>(s.columna)],
                                           f[static_cast<size_t>(s.columna)]));
                continue;
            }
            const Nodo &h = n.hijos[static_cast<size_t>(s.hijo)];
            const auto &grupos = relaciones[static_cast<size_t>(s.hijo)];
            const Json k = claveDe(f, h.colsPadre);
            // A null key skips the lookup: in SQL, NULL equals nothing, not even another NULL.
            auto it = k.is_null() ? grupos.end() : grupos.find(k);
            if (h.esLista) {
                Json lista = Json::array();
                if (it != grupos.end())
                    for (const auto &x : it->second) lista.push_back(x);
                poner(s.clave, std::move(lista));
            } else {
                // A group exists only once a row has been put in it, so front() has something to
                // return.
                poner(s.clave, it != grupos.end() ? it->second.front() : Json(nullptr));
            }
        }
        out.push_back(std::move(o));
    }
    return out;
}

// A read without embedded relations: each row goes straight into its object, as
// proyectar would build it.
Json leerObjetos(BaseDatos &db, const Nodo &n, const Condicion &cond, const std::string &cola,
                 const std::vector<Valor> &valoresCola) {
    const std::vector<int> cols = columnasLeidas(n);
    // Where each answered column sits in the statement.
    std::vector<int> posicion(n.tabla->columnas.size(), -1);
    // Maps a table column to its place in the SELECT: when columns 1 and 4 are read, posicion[1]
    // is 0 and posicion[4] is 1. Answered columns are always among those read, so the -1 is never
    // used below.
    for (size_t k = 0; k < cols.size(); ++k)
        posicion[static_cast<size_t>(cols[k])] = static_cast<int>(k);
    Sentencia s = sentenciaDeLectura(db, *n.tabla, cols, "t0", cond, cola, valoresCola);
    Json out = Json::array();
    while (s.paso()) {
        Json o = Json::object();
        auto &objeto = o.get_ref<Json::object_t &>();
        if (n.clavesUnicas) objeto.reserve(n.salida.size());
        for (const auto &sal : n.salida) {
            const auto col = static_cast<size_t>(sal.columna);
            Json valor = decodificar(n.tabla->columnas[col], s, posicion[col]);
            if (n.clavesUnicas)
                objeto.Json::object_t::Container::emplace_back(sal.clave, std::move(valor));
            else
                o[sal.clave] = std::move(valor);
        }
        out.push_back(std::move(o));
    }
    return out;
}

// Several statements read one snapshot (a deferred read transaction, nested or not).
class LecturaConsistente {
public:
    // A savepoint works both alone, where it opens a deferred transaction, and inside the caller's
    // transaction, where BEGIN would fail. Without it, another process could commit between the
    // parent read and the relation reads, and the answer would mix two states.
    explicit LecturaConsistente(BaseDatos &db) : db_(db) { db_.ejecutar("SAVEPOINT qx_lectura"); }
    // Releasing ends the transaction if this savepoint opened it, and otherwise leaves the
    // caller's running. The error is swallowed because an exception leaving a destructor while
    // another is in flight would end the program.
    ~LecturaConsistente() {
        try {
            db_.ejecutar("RELEASE qx_lectura");
        } catch (...) {
        }
    }
    LecturaConsistente(const LecturaConsistente &) = delete;
    LecturaConsistente &operator=(const LecturaConsistente &) = delete;

private:
    BaseDatos &db_;
};

}  // namespace

Json ejecutarSeleccion(BaseDatos &db, const Esquema &esquema, const Query &q) {
    const Tabla &t = tablaOError(esquema, q.table);
    Nodo raiz = construirNodo(esquema, t, analizarColumnas(q.columns));
    // Filters are shared out after the tree is complete and before conditions are derived from it;
    // anadirCondiciones sees just what is already on the nodes.
    for (const auto &f : q.filters) repartirFiltro(raiz, f);

    Condicion cond;
    int contador = 0;
    anadirCondiciones(raiz, "t0", cond, contador);

    std::string cola;
    for (const auto &o : q.order) {
        const Columna &c = columnaOError(t, o.column);
        // PostgreSQL's default: nulls last when ascending, first when descending. SQLite sorts
        // them the opposite way, so the clause is always written out.
        const bool nulosPrimero = o.nullsFirst.value_or(!o.ascending);
        cola += (cola.empty() ? " ORDER BY " : ", ") + std::string("t0.") + citar(c.nombre) +
                (o.ascending ? " ASC" : " DESC") + (nulosPrimero ? " NULLS FIRST" : " NULLS LAST");
    }
    // Insertion order breaks ties, so equal keys come back in a stable order.
    cola += cola.empty() ? " ORDER BY t0.rowid" : ", t0.rowid";
    std::vector<Valor> valoresCola;
    if (q.limit) {
        // SQLite would take a negative limit as no limit at all, hence the explicit error. The
        // limit counts root rows; embedded lists come back whole.
        if (*q.limit < 0) throw BackendError("2201W", "LIMIT must not be negative");
        cola += " LIMIT ?";
        valoresCola.push_back(*q.limit);
    }

    // One statement already sees one snapshot, so this path needs no savepoint.
    if (raiz.hijos.empty()) return leerObjetos(db, raiz, cond, cola, valoresCola);
    LecturaConsistente lectura(db);
    return proyectar(db, raiz, leerFilas(db, raiz, "t0", cond, cola, valoresCola));
}

// Filters apply to columns of `tabla` itself: a dotted name is not split here and fails as an
// unknown column. An empty filter list selects every row of the table.
std::vector<long long> rowidsQueCumplen(BaseDatos &db, const Tabla &tabla,
                                        const std::vector<Filter> &filtros) {
    Condicion cond;
    for (const auto &f : filtros) anadirFiltro(cond, tabla, "t0", f);
    std::string sql = "SELECT t0.rowid FROM " + citar(tabla.nombre) + " t0";
    if (!cond.sql.empty()) sql += " WHERE " + cond.sql;
    sql += " ORDER BY t0.rowid";
    Sentencia s = db.preparar(sql);
    s.enlazarTodos(cond.valores);
    std::vector<long long> out;
    while (s.paso()) out.push_back(s.entero(0));
    return out;
}

namespace {

// The row at `s`'s step as an object of every column of `tabla`, the columns answered from
// `primera` on in the table's order. A table's column names are unique, so each goes
// straight to the end of the object, without looking for it among those already in.
Json objetoDeFila(const Tabla &tabla, const Sentencia &s, int primera) {
    Json o = Json::object();
    auto &objeto = o.get_ref<Json::object_t &>();
    objeto.reserve(tabla.columnas.size());
    for (size_t i = 0; i < tabla.columnas.size(); ++i)
        objeto.Json::object_t::Container::emplace_back(
            tabla.columnas[i].nombre,
            decodificar(tabla.columnas[i], s, primera + static_cast<int>(i)));
    return o;
}

}  // namespace

// The answer follows the order of `rowids`: an id whose row is gone is skipped, so the result may
// be shorter, and a repeated id gives its row twice. One statement is prepared and rebound for
// each id.
Json filasPorRowid(BaseDatos &db, const Tabla &tabla, const std::vector<long long> &rowids) {
    Json out = Json::array();
    if (rowids.empty()) return out;
    Sentencia s = db.preparar("SELECT " + listaColumnas(tabla, "t0") + " FROM " +
                              citar(tabla.nombre) + " t0 WHERE t0.rowid = ?");
    for (long long id : rowids) {
        s.reiniciar();
        s.enlazar(1, id);
        if (!s.paso()) continue;
        out.push_back(objetoDeFila(tabla, s, 0));
        // Steps on to the end, which takes one call since a rowid names one row at most. A
        // statement left on a row would keep its read open.
        while (s.paso()) {
        }
    }
    return out;
}

Json filasConRowid(BaseDatos &db, const Tabla &tabla, const std::vector<Filter> &filtros,
                   const std::vector<OrderBy> &orden, std::vector<long long> &rowids,
                   const std::vector<long long> *soloRowids) {
    Condicion cond;
    for (const auto &f : filtros) anadirFiltro(cond, tabla, "t0", f);
    if (soloRowids) {
        // A null pointer means no restriction, while an empty list means no rows; building "IN ()"
        // from it is avoided by answering at once, with `rowids` untouched.
        if (soloRowids->empty()) return Json::array();
        std::string lista;
        std::vector<Valor> ids;
        for (long long id : *soloRowids) {
            lista += lista.empty() ? "?" : ", ?";
            ids.emplace_back(id);
        }
        cond.y("t0.rowid IN (" + lista + ")", ids);
    }
    std::string sql =
        "SELECT t0.rowid, " + listaColumnas(tabla, "t0") + " FROM " + citar(tabla.nombre) + " t0";
    if (!cond.sql.empty()) sql += " WHERE " + cond.sql;
    std::string cola;
    for (const auto &o : orden) {
        const Columna &c = columnaOError(tabla, o.column);
        const bool nulosPrimero = o.nullsFirst.value_or(!o.ascending);
        cola += (cola.empty() ? " ORDER BY " : ", ") + std::string("t0.") + citar(c.nombre) +
                (o.ascending ? " ASC" : " DESC") + (nulosPrimero ? " NULLS FIRST" : " NULLS LAST");
    }
    sql += cola + (cola.empty() ? " ORDER BY t0.rowid" : ", t0.rowid");
    Sentencia s = db.preparar(sql);
    s.enlazarTodos(cond.valores);
    Json out = Json::array();
    while (s.paso()) {
        // Ids are appended, never cleared, so `rowids` lines up with the answer index by index
        // when the caller passes it empty.
        rowids.push_back(s.entero(0));
        // Position 0 of the statement is the rowid, so the table's columns start at 1.
        out.push_back(objetoDeFila(tabla, s, 1));
    }
    return out;
}

}  // namespace qx::sqlite

/*
 * Reads a schema written in a small subset of PostgreSQL DDL and turns it into statements for
 * SQLite. The text is cut into tokens by tokenizar, Analizador builds tables and indexes from
 * them, and Esquema::desdeDdl checks that the names they mention exist; sentenciasSqlite then
 * writes the result out. Anything outside the subset throws std::runtime_error instead of being
 * skipped. A unique index must follow its table in the DDL, because it is attached while parsing;
 * foreign keys and plain indexes may name tables defined later, as they are checked at the end.
 */
#include "core/backend/sqlite/esquema.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qx::sqlite {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes of accented letters can be where char is signed.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A tiny tokenizer: identifiers/keywords, numbers, quoted texts ('..' with '' escapes,
// "..." identifiers), punctuation, and "::".
struct Token {
    enum Tipo { Palabra, Numero, Cadena, Ident, Simbolo, Fin } tipo;
    std::string texto;
    int linea;
};

// Drops blanks and `--` comments and keeps the line of each token for error messages. For example,
// `id uuid, -- key` gives the words id and uuid, the symbol `,` and the closing Fin.
std::vector<Token> tokenizar(const std::string &s) {
    std::vector<Token> out;
    // About one token in five characters of DDL: grown once, not step by step.
    out.reserve(s.size() / 4);
    int linea = 1;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (c == '\n') {
            ++linea;
            ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            while (i < s.size() && s[i] != '\n') ++i;
            // The loop stops on the newline, not after it, so that the first branch still counts
            // the line.
            continue;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t j = i;
            while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_'))
                ++j;
            out.push_back({Token::Palabra, s.substr(i, j - i), linea});
            i = j;
            continue;
        }
        // A minus directly before a digit belongs to the number, so `default -1` yields the single
        // token -1. A minus anywhere else falls through to the symbols.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            size_t j = i + 1;
            while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                ++j;
            out.push_back({Token::Numero, s.substr(i, j - i), linea});
            i = j;
            continue;
        }
        // Both kinds of quote are read alike, with a doubled quote standing for one: 'it''s'
        // becomes it's. The token keeps the bare text, so whoever writes it back into SQL has to
        // double the quotes again, as defecto and citar do.
        if (c == '\'' || c == '"') {
            std::string v;
            size_t j = i + 1;
            for (;;) {
                if (j >= s.size())
                    throw std::runtime_error("Esquema: texto sin cerrar en la línea " +
                                             std::to_string(linea));
                if (s[j] == c) {
                    if (j + 1 < s.size() && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (s[j] == '\n') ++linea;
                v += s[j++];
            }
            out.push_back({c == '\'' ? Token::Cadena : Token::Ident, v, linea});
            i = j + 1;
            continue;
        }
        if (c == ':' && i + 1 < s.size() && s[i + 1] == ':') {
            out.push_back({Token::Simbolo, "::", linea});
            i += 2;
            continue;
        }
        out.push_back({Token::Simbolo, std::string(1, c), linea});
        ++i;
    }
    // The Fin token ends every list, so actual() has something to return even for empty text;
    // avanzar never moves past it.
    out.push_back({Token::Fin, "", linea});
    return out;
}

// A recursive-descent parser that decides by looking at the current token only. Each method
// expects to start on the first token of its construct and leaves the position just after the
// last.
class Analizador {
public:
    explicit Analizador(std::vector<Token> t) : t_(std::move(t)) {}

    void analizar(std::vector<Tabla> &tablas, std::vector<Indice> &indices) {
        while (!fin()) {
            if (esPalabra("create")) {
                avanzar();
                if (esPalabra("table")) {
                    avanzar();
                    tablas.push_back(tabla());
                } else if (esPalabra("index") || esPalabra("unique")) {
                    // The word `unique` is left unread here, since indice needs it to tell the two
                    // kinds apart. An index without a name means that it was stored as a unique
                    // set of its table, so it is not added again.
                    Indice ix = indice(tablas);
                    if (!ix.nombre.empty()) indices.push_back(ix);
                } else
                    fallo("se esperaba TABLE o INDEX");
            } else if (esSimbolo(";")) {
                avanzar();
            } else {
                fallo("sentencia no admitida en el esquema");
            }
        }
    }

private:
    std::vector<Token> t_;
    size_t p_ = 0;

    const Token &actual() const { return t_[p_]; }
    bool fin() const { return actual().tipo == Token::Fin; }
    void avanzar() {
        if (!fin()) ++p_;
    }
    // `w` must be given in lower case. Quoted names are Ident tokens, so a column called "primary"
    // in quotes is never taken for the keyword.
    bool esPalabra(const char *w) const {
        return actual().tipo == Token::Palabra && minusculas(actual().texto) == w;
    }
    bool esSimbolo(const char *s) const {
        return actual().tipo == Token::Simbolo && actual().texto == s;
    }
    [[noreturn]] void fallo(const std::string &que) const {
        throw std::runtime_error("Esquema, línea " + std::to_string(actual().linea) + ": " + que +
                                 " (encontrado «" + actual().texto + "»)");
    }
    void esperarPalabra(const char *w) {
        if (!esPalabra(w)) fallo(std::string("se esperaba ") + w);
        avanzar();
    }
    void esperarSimbolo(const char *s) {
        if (!esSimbolo(s)) fallo(std::string("se esperaba ") + s);
        avanzar();
    }
    // Follows PostgreSQL's folding: an unquoted Tickets becomes tickets, while "Tickets" in quotes
    // keeps its capital. Later lookups compare names exactly, so both spellings must lead to the
    // same text.
    std::string identificador() {
        if (actual().tipo != Token::Palabra && actual().tipo != Token::Ident)
            fallo("se esperaba un nombre");
        std::string n =
            actual().tipo == Token::Palabra ? minusculas(actual().texto) : actual().texto;
        avanzar();
        return n;
    }
    std::vector<std::string> listaIdentificadores() {
        std::vector<std::string> v;
        esperarSimbolo("(");
        for (;;) {
            v.push_back(identificador());
            if (esSimbolo(",")) {
                avanzar();
                continue;
            }
            break;
        }
        esperarSimbolo(")");
        return v;
    }

    // Answers an empty string when there is no clause and also for RESTRICT and NO ACTION.
    // sentenciasSqlite then writes no ON DELETE, which leaves SQLite's default of refusing to
    // delete a row that is still referenced.
    std::string alBorrar() {
        if (!esPalabra("on")) return "";
        avanzar();
        esperarPalabra("delete");
        if (esPalabra("cascade")) {
            avanzar();
            return "CASCADE";
        }
        if (esPalabra("set")) {
            avanzar();
            esperarPalabra("null");
            return "SET NULL";
        }
        if (esPalabra("restrict")) {
            avanzar();
            return "";
        }
        if (esPalabra("no")) {
            avanzar();
            esperarPalabra("action");
            return "";
        }
        fallo("acción ON DELETE no admitida");
    }

    // Expects a lower-case name with its words already joined by tabla, as in "double precision".
    // An unknown type stops the load, so a new one has to be added here first.
    static TipoColumna tipoDe(const std::string &pg, int linea) {
        if (pg == "text") return TipoColumna::Texto;
        if (pg == "uuid") return TipoColumna::Uuid;
        if (pg == "integer" || pg == "bigint" || pg == "smallint" || pg == "int")
            return TipoColumna::Entero;
        if (pg == "double precision" || pg == "numeric" || pg == "real") return TipoColumna::Real;
        if (pg == "boolean") return TipoColumna::Booleano;
        if (pg == "jsonb" || pg == "json") return TipoColumna::Json;
        if (pg == "timestamptz" || pg == "timestamp with time zone" || pg == "timestamp")
            return TipoColumna::Instante;
        if (pg == "date") return TipoColumna::Fecha;
        throw std::runtime_error("Esquema, línea " + std::to_string(linea) +
                                 ": tipo no admitido «" + pg + "»");
    }

    // Stores the default in one normal form, which defectoSqlite later recognises by exact
    // comparison: NOW ( ) becomes now(), and TRUE becomes true.
    std::string defecto() {
        // number | 'text' [::type] | true | false | null | now() | gen_random_uuid()
        const Token &tk = actual();
        // `tk` refers to an element of t_, which does not change while parsing, so it still names
        // the starting token after avanzar.
        std::string d;
        if (tk.tipo == Token::Numero) {
            d = tk.texto;
            avanzar();
        } else if (tk.tipo == Token::Cadena) {
            std::string v = tk.texto, esc;
            // Doubles the quotes that the tokenizer had undone, so that the stored text is a valid
            // SQL literal again.
            for (char c : v) {
                esc += c;
                if (c == '\'') esc += '\'';
            }
            d = "'" + esc + "'";
            avanzar();
            if (esSimbolo("::")) {
                avanzar();
                d += "::" + minusculas(actual().texto);
                avanzar();
            }
        } else if (esPalabra("true") || esPalabra("false") || esPalabra("null")) {
            d = minusculas(tk.texto);
            avanzar();
        } else if (esPalabra("now") || esPalabra("gen_random_uuid")) {
            d = minusculas(tk.texto) + "()";
            avanzar();
            esperarSimbolo("(");
            esperarSimbolo(")");
        } else
            fallo("valor por defecto no admitido");
        return d;
    }

    // Reads from the table name to the closing parenthesis and an optional semicolon. Each item
    // between commas is either a table constraint or a column, told apart by its first word.
    Tabla tabla() {
        Tabla t;
        t.nombre = identificador();
        esperarSimbolo("(");
        for (;;) {
            if (esPalabra("constraint")) {
                avanzar();
                // The name of a constraint is read and dropped; unique sets get a name of their
                // own in sentenciasSqlite.
                identificador();
            }
            // A column named primary, unique, foreign or constraint has to be quoted in the DDL,
            // or it is taken for the start of a constraint.
            if (esPalabra("primary")) {
                avanzar();
                esperarPalabra("key");
                t.clavePrimaria = listaIdentificadores();
            } else if (esPalabra("unique")) {
                avanzar();
                t.unicas.push_back(listaIdentificadores());
            } else if (esPalabra("foreign")) {
                avanzar();
                esperarPalabra("key");
                ClaveAjena fk;
                fk.columnas = listaIdentificadores();
                esperarPalabra("references");
                fk.tablaRef = identificador();
                fk.columnasRef = listaIdentificadores();
                fk.alBorrar = alBorrar();
                t.clavesAjenas.push_back(fk);
            } else {
                Columna c;
                c.nombre = identificador();
                // Noted before moving on, so that an error about the type gives the line where the
                // type stands.
                int linea = actual().linea;
                std::string tipo = minusculas(actual().texto);
                avanzar();
                if (tipo == "double") {
                    esperarPalabra("precision");
                    tipo = "double precision";
                }
                // The long spelling is stored as timestamptz, so both ways of writing it give the
                // same `tipoPg`.
                if (tipo == "timestamp" && esPalabra("with")) {
                    avanzar();
                    esperarPalabra("time");
                    esperarPalabra("zone");
                    tipo = "timestamptz";
                }
                c.tipoPg = tipo;
                c.tipo = tipoDe(tipo, linea);
                // Takes the column's modifiers in any order until a token is not one of them; that
                // token must then be the comma or the closing parenthesis.
                for (;;) {
                    if (esPalabra("not")) {
                        avanzar();
                        esperarPalabra("null");
                        c.noNulo = true;
                    } else if (esPalabra("null")) {
                        avanzar();
                    } else if (esPalabra("default")) {
                        avanzar();
                        c.defecto = defecto();
                    } else if (esPalabra("primary")) {
                        avanzar();
                        esperarPalabra("key");
                        t.clavePrimaria = {c.nombre};
                        c.noNulo = true;
                    } else if (esPalabra("unique")) {
                        avanzar();
                        t.unicas.push_back({c.nombre});
                    } else if (esPalabra("references")) {
                        avanzar();
                        ClaveAjena fk;
                        fk.columnas = {c.nombre};
                        fk.tablaRef = identificador();
                        // A column-level reference without a list points to the column `id`; the
                        // table-level FOREIGN KEY form above must spell its columns out. Either
                        // way, desdeDdl checks that the target exists.
                        fk.columnasRef = esSimbolo("(") ? listaIdentificadores()
                                                        : std::vector<std::string>{"id"};
                        fk.alBorrar = alBorrar();
                        t.clavesAjenas.push_back(fk);
                    } else
                        break;
                }
                t.columnas.push_back(c);
            }
            if (esSimbolo(",")) {
                avanzar();
                continue;
            }
            break;
        }
        esperarSimbolo(")");
        if (esSimbolo(";")) avanzar();
        // Checked once all items are read, because a PRIMARY KEY item may come before the columns
        // it names.
        for (const auto &k : t.clavePrimaria)
            if (!t.columna(k))
                throw std::runtime_error("Esquema: clave primaria con columna desconocida " +
                                         t.nombre + "." + k);
        // A primary key is never null (SQLite would let a table-level key take NULLs).
        for (auto &c : t.columnas)
            if (std::find(t.clavePrimaria.begin(), t.clavePrimaria.end(), c.nombre) !=
                t.clavePrimaria.end())
                c.noNulo = true;
        return t;
    }

    // Starts after CREATE, on UNIQUE or INDEX. A plain index is returned as read, and its table is
    // looked up only when the whole DDL has been parsed.
    Indice indice(std::vector<Tabla> &tablas) {
        bool unico = false;
        if (esPalabra("unique")) {
            avanzar();
            unico = true;
        }
        esperarPalabra("index");
        Indice ix;
        ix.nombre = identificador();
        esperarPalabra("on");
        ix.tabla = identificador();
        ix.columnas = listaIdentificadores();
        if (esSimbolo(";")) avanzar();
        if (unico) {
            // Kept as a unique set of its table; created with the table's other sets.
            for (auto &t : tablas)
                if (t.nombre == ix.tabla) {
                    t.unicas.push_back(ix.columnas);
                    // The empty Indice tells analizar that there is nothing to add to its list.
                    return {};
                }
            throw std::runtime_error("Esquema: índice " + ix.nombre + " de la tabla desconocida " +
                                     ix.tabla);
        }
        return ix;
    }
};

std::string unir(const std::vector<std::string> &cols) {
    std::string s;
    for (size_t i = 0; i < cols.size(); ++i) s += (i ? ", " : "") + citar(cols[i]);
    return s;
}

// Booleans are stored as integers, in line with defectoSqlite turning true and false into 1 and 0.
// The types not listed, such as uuid, json, dates and instants, are kept as text.
std::string afinidad(TipoColumna t) {
    switch (t) {
    case TipoColumna::Entero:
    case TipoColumna::Booleano:
        return "INTEGER";
    case TipoColumna::Real:
        return "REAL";
    default:
        return "TEXT";
    }
}

}  // namespace

// Quotes a name for SQL, doubling inner quotes, so a"b becomes "a""b". Names that are SQL keywords
// or hold capitals can then be used as they are.
std::string citar(const std::string &identificador) {
    std::string s = "\"";
    for (char c : identificador) {
        s += c;
        if (c == '"') s += '"';
    }
    return s + "\"";
}

const Columna *Tabla::columna(const std::string &n) const {
    for (const auto &c : columnas)
        if (c.nombre == n) return &c;
    return nullptr;
}

// Says whether exactly these columns form the primary key or a unique set, in whatever order. With
// a unique set (a, b), asking for (b, a) gives true, but (a) or (a, b, c) gives false.
bool Tabla::esUnica(const std::vector<std::string> &cols) const {
    // Takes its argument by value and copies `cols`, because sorting in place would change the
    // column order of the schema.
    auto igual = [&](std::vector<std::string> a) {
        auto b = cols;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    };
    if (!clavePrimaria.empty() && igual(clavePrimaria)) return true;
    return std::any_of(unicas.begin(), unicas.end(), igual);
}

// Parses first and checks afterwards, so that tables may refer to each other regardless of their
// order. A misspelt table or column is reported here rather than when SQLite runs the statements.
Esquema Esquema::desdeDdl(const std::string &ddl) {
    Esquema e;
    Analizador(tokenizar(ddl)).analizar(e.tablas_, e.indices_);
    auto comprobar = [](const Tabla &t, const std::vector<std::string> &cols, const char *que) {
        for (const auto &c : cols)
            if (!t.columna(c))
                throw std::runtime_error(std::string("Esquema: ") + que +
                                         " con columna desconocida " + t.nombre + "." + c);
    };
    for (const auto &t : e.tablas_) {
        for (const auto &u : t.unicas) comprobar(t, u, "restricción UNIQUE");
        for (const auto &fk : t.clavesAjenas) comprobar(t, fk.columnas, "clave ajena");
    }
    for (const auto &ix : e.indices_) {
        const Tabla *t = e.tabla(ix.tabla);
        if (!t)
            throw std::runtime_error("Esquema: índice " + ix.nombre + " de la tabla desconocida " +
                                     ix.tabla);
        comprobar(*t, ix.columnas, "índice");
    }
    for (const auto &t : e.tablas_)
        for (const auto &fk : t.clavesAjenas) {
            const Tabla *ref = e.tabla(fk.tablaRef);
            if (!ref)
                throw std::runtime_error("Esquema: " + t.nombre +
                                         " apunta a la tabla desconocida " + fk.tablaRef);
            for (const auto &c : fk.columnasRef)
                if (!ref->columna(c))
                    throw std::runtime_error("Esquema: " + t.nombre +
                                             " apunta a la columna desconocida " + fk.tablaRef +
                                             "." + c);
        }
    return e;
}

Esquema Esquema::desdeArchivo(const std::string &ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) throw std::runtime_error("No se puede leer el esquema " + ruta);
    std::stringstream ss;
    ss << f.rdbuf();
    return desdeDdl(ss.str());
}

const Tabla *Esquema::tabla(const std::string &nombre) const {
    for (const auto &t : tablas_)
        if (t.nombre == nombre) return &t;
    return nullptr;
}

// Translates the normal form left by defecto, or answers nullopt when the column has no default.
// Computed values come wrapped in parentheses, which SQLite requires for expression defaults and
// which definicionSqlite uses to recognise them.
std::optional<std::string> Esquema::defectoSqlite(const Columna &c) {
    if (!c.defecto) return std::nullopt;
    const std::string &d = *c.defecto;
    if (d == "now()") {
        if (c.tipo == TipoColumna::Fecha) return "(strftime('%Y-%m-%d','now'))";
        return "(strftime('%Y-%m-%dT%H:%M:%fZ','now'))";
    }
    // Builds a random version 4 UUID in the usual 8-4-4-4-12 shape. The third group is a fixed 4
    // plus three random digits, and the fourth starts with one of 8, 9, a or b; substr(..., 2)
    // drops one of four digits to make room.
    if (d == "gen_random_uuid()")
        return "(lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || "
               "substr(lower(hex(randomblob(2))), 2) || '-' || substr('89ab', 1 + (abs(random()) % "
               "4), 1) || "
               "substr(lower(hex(randomblob(2))), 2) || '-' || lower(hex(randomblob(6))))";
    // A quoted text 'true' still carries its quotes here, so only the bare keyword matches.
    if (d == "true") return "1";
    if (d == "false") return "0";
    if (d == "null") return "NULL";
    auto cast = d.find("'::");
    // Cuts the PostgreSQL cast and keeps the closing quote: in '{}'::jsonb the match is at
    // position 3, and the first 4 characters, '{}', remain.
    if (cast != std::string::npos) return d.substr(0, cast + 1);
    return d;
}

// Writes one column for CREATE TABLE or, with `paraAlterTable`, for ALTER TABLE ADD COLUMN.
std::string Esquema::definicionSqlite(const Columna &c, bool paraAlterTable) {
    std::string s = citar(c.nombre) + " " + afinidad(c.tipo);
    auto def = defectoSqlite(c);
    // ALTER TABLE ADD COLUMN takes only constant defaults, and NOT NULL only with one.
    const bool defConstante = def && def->front() != '(';
    // A NOT NULL column with default now() keeps both parts in CREATE TABLE but loses both in
    // ALTER TABLE, so added columns of that kind accept nulls. With default 0 both parts stay in
    // either case.
    if (c.noNulo && (!paraAlterTable || defConstante)) s += " NOT NULL";
    if (def && (!paraAlterTable || defConstante)) s += " DEFAULT " + *def;
    return s;
}

// Gives the statements in the order to run them: each table followed by its unique indexes, then
// the plain indexes. All use IF NOT EXISTS, so running them again leaves existing objects alone;
// it does not add new columns to a table that is already there.
std::vector<std::string> Esquema::sentenciasSqlite() const {
    std::vector<std::string> out;
    for (const auto &t : tablas_) {
        std::string s = "CREATE TABLE IF NOT EXISTS " + citar(t.nombre) + " (";
        for (size_t i = 0; i < t.columnas.size(); ++i)
            s += (i ? ", " : "") + definicionSqlite(t.columnas[i]);
        if (!t.clavePrimaria.empty()) s += ", PRIMARY KEY (" + unir(t.clavePrimaria) + ")";
        // A table may refer to one created further down, since SQLite does not look for the parent
        // table when it runs CREATE TABLE.
        for (const auto &fk : t.clavesAjenas) {
            s += ", FOREIGN KEY (" + unir(fk.columnas) + ") REFERENCES " + citar(fk.tablaRef) +
                 " (" + unir(fk.columnasRef) + ")";
            if (!fk.alBorrar.empty()) s += " ON DELETE " + fk.alBorrar;
        }
        s += ")";
        out.push_back(s);
        // Unique sets as indexes, so that sets added to the DDL later reach old files too.
        for (size_t i = 0; i < t.unicas.size(); ++i) {
            // The name is derived from the table and its columns, so the same set gets the same
            // name on every run and IF NOT EXISTS can find it. For tickets with (empresa_id,
            // numero) it is qx_uq_tickets_empresa_id_numero.
            std::string nombre = "qx_uq_" + t.nombre;
            for (const auto &c : t.unicas[i]) nombre += "_" + c;
            out.push_back("CREATE UNIQUE INDEX IF NOT EXISTS " + citar(nombre) + " ON " +
                          citar(t.nombre) + " (" + unir(t.unicas[i]) + ")");
        }
    }
    for (const auto &ix : indices_)
        out.push_back("CREATE INDEX IF NOT EXISTS " + citar(ix.nombre) + " ON " + citar(ix.tabla) +
                      " (" + unir(ix.columnas) + ")");
    return out;
}

}  // namespace qx::sqlite

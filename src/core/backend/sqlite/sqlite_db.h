#pragma once
// A thin RAII layer over libsqlite3 for the embedded backend: one connection, prepared
// statements with bound parameters, transactions, and the conversion of values between
// JSON and SQLite by the column's declared type. SQLite's failures become BackendError
// with PostgreSQL's codes.

#include "core/backend/backend_error.h"
#include "core/backend/sqlite/esquema.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qx::sqlite {

using Json = nlohmann::ordered_json;

// A value ready to bind: NULL, integer, real or text.
using Valor = std::variant<std::monostate, long long, double, std::string>;

class CacheSentencias;

class Sentencia {
public:
    // Prepares `sql` on its own: finalised when the Sentencia ends.
    Sentencia(sqlite3 *db, const std::string &sql);
    ~Sentencia();
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;
    Sentencia(Sentencia &&o) noexcept;

    // Parameters are numbered from 1.
    Sentencia &enlazar(int indice, const Valor &v);
    Sentencia &enlazarTodos(const std::vector<Valor> &valores);
    // As enlazarTodos, but the texts are not copied: `valores` must stay unchanged until
    // the statement is reset (reiniciar) after its last step.
    Sentencia &enlazarSinCopiar(const std::vector<Valor> &valores);
    // Steps once: true while a row is available.
    bool paso();
    void reiniciar();

    int columnas() const;
    std::string nombreColumna(int i) const;
    bool esNulo(int i) const;
    long long entero(int i) const;
    double real(int i) const;
    std::string texto(int i) const;
    // The raw SQLite value of column i as JSON (null, integer, real or text).
    Json crudo(int i) const;

    sqlite3_stmt *handle() const { return stmt_; }

private:
    friend class BaseDatos;
    Sentencia(sqlite3 *db, sqlite3_stmt *stmt, std::string sql,
              std::weak_ptr<CacheSentencias> cache);

    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    std::string sql_;
    // A statement handed out by its connection's cache goes back there when it ends
    // (unless a step failed), else it is finalised.
    std::weak_ptr<CacheSentencias> cache_;
    bool fallida_ = false;
};

class BaseDatos {
public:
    // Opens (creating it) the database file in WAL mode with foreign keys on and a busy
    // timeout, so that two processes can share one file. ":memory:" is allowed.
    explicit BaseDatos(const std::string &ruta);
    ~BaseDatos();
    BaseDatos(const BaseDatos &) = delete;
    BaseDatos &operator=(const BaseDatos &) = delete;

    // One or more statements, no parameters. A schema change made through it (CREATE,
    // ALTER, DROP) empties the cache of prepared statements.
    void ejecutar(const std::string &sql);
    // The statement for `sql`, from the connection's cache of prepared statements when
    // one with that exact text is kept there (reset, its bindings cleared), else newly
    // prepared. It goes back to the cache when the Sentencia ends. The cache keeps at most
    // limiteSentencias() statements, dropping the least recently used; a statement that
    // another connection's schema change made stale is prepared again by SQLite itself
    // at its next step.
    Sentencia preparar(const std::string &sql);
    // Runs `sql` with parameters and returns the number of rows changed.
    long long ejecutar(const std::string &sql, const std::vector<Valor> &valores);
    long long cambios() const;
    long long ultimoId() const;
    // PRAGMA data_version: changes when another connection commits.
    long long versionDatos();
    const std::string &ruta() const { return ruta_; }
    sqlite3 *handle() const { return db_; }

    static constexpr size_t limitePorDefecto = 64;
    size_t limiteSentencias() const;
    void fijarLimiteSentencias(size_t limite);
    size_t sentenciasGuardadas() const;

    // BEGIN IMMEDIATE ... COMMIT, rolled back on destruction unless confirmed. Nested
    // transactions become savepoints.
    class Transaccion {
    public:
        explicit Transaccion(BaseDatos &db);
        ~Transaccion();
        void confirmar();
        Transaccion(const Transaccion &) = delete;
        Transaccion &operator=(const Transaccion &) = delete;

    private:
        BaseDatos &db_;
        bool hecha_ = false;
        bool anidada_;
        std::string punto_;
    };

private:
    sqlite3 *db_ = nullptr;
    std::string ruta_;
    int profundidad_ = 0;
    std::shared_ptr<CacheSentencias> cache_;
};

// Throws the BackendError that stands for SQLite's last failure on `db`.
[[noreturn]] void lanzarError(sqlite3 *db, int rc, const std::string &contexto = {});

// Throws BackendError "22021" when `texto` is not valid UTF-8 (as PostgreSQL refuses
// such a text in a UTF-8 database), with `que` followed by `nombre` as its context (joined
// only then: valid texts cost no string).
void comprobarUtf8(const std::string &texto, std::string_view que = {},
                   std::string_view nombre = {});

// The texts of `v` at any depth (strings and keys), checked as PostgreSQL checks what it
// is given: a text parameter (a filter's value) must be UTF-8 without NUL (22021 for
// either); a JSON body (row values, a procedure's arguments) must be UTF-8 (22021), and a
// NUL in it, "\u0000", converts to no text or jsonb (22P05).
void comprobarTextosParametro(const Json &v, std::string_view que = {},
                              std::string_view nombre = {});
void comprobarTextosCuerpo(const Json &v, std::string_view que = {}, std::string_view nombre = {});
// Only UTF-8 (22021), NUL allowed: JSON that no column of the engine keeps (a broadcast).
void comprobarTextosJson(const Json &v, std::string_view que = {}, std::string_view nombre = {});

// JSON → SQLite value for a column. Throws BackendError "22P02" (or "22007" for
// instants) when the value does not fit the column's type, as PostgreSQL would.
Valor codificar(const Columna &c, const Json &v);
// SQLite value → JSON for a column (booleans back to true/false, JSON text parsed). A
// value the column's type cannot hold (a file another program wrote may keep anything)
// throws BackendError: text in a number column 22P02; a whole number beyond an integer
// column's range, or a real that is not finite, 22003.
Json decodificar(const Columna &c, const Sentencia &s, int indice);
// Same, from a raw SQLite value held as JSON (as change-log rows carry them).
Json decodificar(const Columna &c, const Json &crudo);
// The rows `s` answers, stepped to the end: each of its columns that `t` has, by name.
// A stored value its column's type cannot hold (see decodificar) refuses the whole read,
// unless `ilegiblesNulos`: then it reads as null in its row alone (and is logged), for a
// page of rows shown together, where one damaged row must not hide the others.
Json filasDeSentencia(const Tabla &t, Sentencia &s, bool ilegiblesNulos = false);

// Triggers by name, each with its CREATE TRIGGER statement written exactly as SQLite keeps
// it in sqlite_master, so that an unchanged one is recognised.
using Disparadores = std::map<std::string, std::string>;
// The triggers on `db` whose name starts with `prefijo`.
Disparadores disparadoresConPrefijo(BaseDatos &db, const std::string &prefijo);
// Makes again the triggers of `deseados` missing from `existentes` or different there;
// one found as it should be is left alone (a start that finds them all so writes nothing).
void rehacerDisparadores(BaseDatos &db, const Disparadores &deseados,
                         const Disparadores &existentes);

// A plain decimal number (blanks around it allowed): digits with a point and an exponent
// at most; none for any other text, hexadecimal and "inf" or "nan" included, nor for one
// beyond the range of a double.
std::optional<double> decimalDeTexto(const std::string &texto);

// The canonical stored form of an instant: UTC "yyyy-MM-ddTHH:mm:ss.zzzZ". Accepts
// ISO-8601 with "Z", an offset, or none (read as UTC, as PostgreSQL does for a
// timestamptz text without zone in a UTC session). Empty optional when unreadable.
std::optional<std::string> normalizarInstante(const std::string &texto);

}  // namespace qx::sqlite

#pragma once
// A thin RAII layer over libsqlite3 for the embedded backend: one connection, prepared
// statements with bound parameters, transactions, and the conversion of values between
// JSON and SQLite by the column's declared type. SQLite's failures become BackendError
// with PostgreSQL's codes.

#include "core/backend/backend_error.h"
#include "core/backend/sqlite/esquema.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qx::sqlite {

using Json = nlohmann::ordered_json;

// A value ready to bind: NULL, integer, real or text.
using Valor = std::variant<std::monostate, long long, double, std::string>;

class Sentencia {
public:
    Sentencia(sqlite3 *db, const std::string &sql);
    ~Sentencia();
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;
    Sentencia(Sentencia &&o) noexcept;

    // Parameters are numbered from 1.
    Sentencia &enlazar(int indice, const Valor &v);
    Sentencia &enlazarTodos(const std::vector<Valor> &valores);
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
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
    std::string sql_;
};

class BaseDatos {
public:
    // Opens (creating it) the database file in WAL mode with foreign keys on and a busy
    // timeout, so that two processes can share one file. ":memory:" is allowed.
    explicit BaseDatos(const std::string &ruta);
    ~BaseDatos();
    BaseDatos(const BaseDatos &) = delete;
    BaseDatos &operator=(const BaseDatos &) = delete;

    void ejecutar(const std::string &sql);  // one or more statements, no parameters
    Sentencia preparar(const std::string &sql);
    // Runs `sql` with parameters and returns the number of rows changed.
    long long ejecutar(const std::string &sql, const std::vector<Valor> &valores);
    long long cambios() const;
    long long ultimoId() const;
    // PRAGMA data_version: changes when another connection commits.
    long long versionDatos();
    const std::string &ruta() const { return ruta_; }
    sqlite3 *handle() const { return db_; }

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
};

// Throws the BackendError that stands for SQLite's last failure on `db`.
[[noreturn]] void lanzarError(sqlite3 *db, int rc, const std::string &contexto = {});

// Throws BackendError "22021" when `texto` is not valid UTF-8 (as PostgreSQL refuses
// such a text in a UTF-8 database).
void comprobarUtf8(const std::string &texto, const std::string &contexto = {});

// JSON → SQLite value for a column. Throws BackendError "22P02" (or "22007" for
// instants) when the value does not fit the column's type, as PostgreSQL would.
Valor codificar(const Columna &c, const Json &v);
// SQLite value → JSON for a column (booleans back to true/false, JSON text parsed).
Json decodificar(const Columna &c, const Sentencia &s, int indice);
// Same, from a raw SQLite value held as JSON (as change-log rows carry them).
Json decodificar(const Columna &c, const Json &crudo);

// The canonical stored form of an instant: UTC "yyyy-MM-ddTHH:mm:ss.zzzZ". Accepts
// ISO-8601 with "Z", an offset, or none (read as UTC, as PostgreSQL does for a
// timestamptz text without zone in a UTC session). Empty optional when unreadable.
std::optional<std::string> normalizarInstante(const std::string &texto);

}  // namespace qx::sqlite

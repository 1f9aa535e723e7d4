#pragma once
// The schema of the company's tables, read from the one PostgreSQL DDL file under
// backend/ that both engines load. The embedded engine creates its SQLite tables from
// it, and every value is converted by its column's declared type.

#include <optional>
#include <string>
#include <vector>

namespace qx::sqlite {

// How a column's values are kept in SQLite and turned back into JSON.
enum class TipoColumna {
    Texto,     // text
    Uuid,      // uuid: text, checked for the canonical form
    Entero,    // integer, bigint
    Real,      // double precision, numeric, real
    Booleano,  // boolean: INTEGER 0/1, read back as true/false
    Json,      // jsonb, json: JSON text
    Instante,  // timestamptz, timestamp: UTC text "yyyy-MM-ddTHH:mm:ss.zzzZ"
    Fecha,     // date: "yyyy-MM-dd"
};

struct Columna {
    std::string nombre;
    std::string tipoPg;  // as written in the DDL, lower case
    TipoColumna tipo = TipoColumna::Texto;
    bool noNulo = false;
    std::optional<std::string> defecto;  // the DDL's default expression, as written
};

struct ClaveAjena {
    std::vector<std::string> columnas;
    std::string tablaRef;
    std::vector<std::string> columnasRef;
    std::string alBorrar;  // "", "CASCADE" or "SET NULL"
};

struct Tabla {
    std::string nombre;
    std::vector<Columna> columnas;
    std::vector<std::string> clavePrimaria;
    std::vector<std::vector<std::string>> unicas;  // UNIQUE column sets (not the primary key)
    std::vector<ClaveAjena> clavesAjenas;

    const Columna *columna(const std::string &nombre) const;
    // True when `cols` (in any order) is the primary key or one of the unique sets.
    bool esUnica(const std::vector<std::string> &cols) const;
};

struct Indice {
    std::string nombre;
    std::string tabla;
    std::vector<std::string> columnas;
};

class Esquema {
public:
    // Parses the DDL subset: CREATE TABLE with column types, NOT NULL, DEFAULT,
    // PRIMARY KEY, UNIQUE, REFERENCES (ON DELETE CASCADE / SET NULL), table-level
    // PRIMARY KEY / UNIQUE / FOREIGN KEY, and CREATE INDEX. Throws std::runtime_error
    // naming the line of anything else.
    static Esquema desdeDdl(const std::string &ddl);
    static Esquema desdeArchivo(const std::string &ruta);

    const Tabla *tabla(const std::string &nombre) const;
    const std::vector<Tabla> &tablas() const { return tablas_; }
    const std::vector<Indice> &indices() const { return indices_; }

    // SQLite statements that create (or complete) the tables: CREATE TABLE IF NOT EXISTS,
    // unique and plain indexes. Columns added to the DDL later are added to existing
    // database files by SqliteBackend with ALTER TABLE.
    std::vector<std::string> sentenciasSqlite() const;
    // The SQLite column definition ("\"col\" TEXT DEFAULT (...)"), for ALTER TABLE.
    static std::string definicionSqlite(const Columna &c, bool paraAlterTable = false);
    // The default as an SQLite expression, or nullopt.
    static std::optional<std::string> defectoSqlite(const Columna &c);

private:
    std::vector<Tabla> tablas_;
    std::vector<Indice> indices_;
};

// Quotes an identifier for SQLite ("a""b"). Identifiers reaching SQL are always
// checked against the schema first; quoting is the second fence.
std::string citar(const std::string &identificador);

}  // namespace qx::sqlite

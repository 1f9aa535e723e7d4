#pragma once
// Reading tables for the embedded backend: the column list with embedded relations
// ("*, empresas!inner(*, config!inner(*))"), filters turned into SQL with bound values,
// order and limit, and the rows decoded by column type. Every identifier is checked
// against the schema before it reaches SQL; every value is a bound parameter.

#include "core/backend/query.h"
#include "core/backend/sqlite/esquema.h"
#include "core/backend/sqlite/sqlite_db.h"

#include <string>
#include <vector>

namespace qx::sqlite {

// One element of a column list.
struct ElementoSeleccion {
    enum class Tipo { Todas, Columna, Relacion };
    Tipo tipo = Tipo::Todas;
    std::string clave;      // key in the answer: the alias, else the name
    std::string nombre;     // column, or related table
    bool interior = false;  // "!inner": rows whose relation is empty are left out
    std::string pista;      // "rel!columna(...)": the foreign-key column that picks the relation
    std::vector<ElementoSeleccion> hijos;
};

// Parses a column list. Throws BackendError "PGRST100" on bad syntax.
std::vector<ElementoSeleccion> analizarColumnas(const std::string &texto);

// A WHERE clause under construction, with its values in placeholder order.
struct Condicion {
    std::string sql;
    std::vector<Valor> valores;
    void y(const std::string &fragmento, const std::vector<Valor> &vals = {});
};

// The table or BackendError "42P01"; the column or BackendError "42703".
const Tabla &tablaOError(const Esquema &esquema, const std::string &nombre);
const Columna &columnaOError(const Tabla &tabla, const std::string &nombre);

// Adds `filtro` on `alias`'s column to the condition (value converted by column type).
void anadirFiltro(Condicion &condicion, const Tabla &tabla, const std::string &alias,
                  const Filter &filtro);

// Runs a query: a JSON array of row objects.
Json ejecutarSeleccion(BaseDatos &db, const Esquema &esquema, const Query &query);

// The rowids of the rows of `tabla` that pass every filter (columns of the table only).
std::vector<long long> rowidsQueCumplen(BaseDatos &db, const Tabla &tabla,
                                        const std::vector<Filter> &filtros);

// Whole rows (every column, schema order, decoded) by rowid, in the order given.
Json filasPorRowid(BaseDatos &db, const Tabla &tabla, const std::vector<long long> &rowids);

// Whole rows (every column, schema order, decoded) of `tabla` that pass `filtros`, in
// the order of `orden` with the rowid breaking ties, as ejecutarSeleccion answers
// "*"; `rowids` receives each row's rowid, in the same order. With `soloRowids`, only
// those rows among them.
Json filasConRowid(BaseDatos &db, const Tabla &tabla, const std::vector<Filter> &filtros,
                   const std::vector<OrderBy> &orden, std::vector<long long> &rowids,
                   const std::vector<long long> *soloRowids = nullptr);

// Registers the SQL functions the queries use (qx_ilike) on the connection.
void registrarFunciones(BaseDatos &db);

// Case-insensitive LIKE as PostgreSQL's ILIKE: % any run, _ one character, \ escapes;
// letters compared by their Unicode lower case (Ñ = ñ, Á = á).
bool coincideIlike(const std::string &valor, const std::string &patron);

}  // namespace qx::sqlite

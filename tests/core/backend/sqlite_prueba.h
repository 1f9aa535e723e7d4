/*
 * Gives table tests a known database: a schema text, a function that opens a backend with it, and
 * one that fills in a fixed set of rows. A test calls abrir first and hands the result to sembrar,
 * once per database, because a second run would repeat the same primary keys. The other helpers
 * turn what the backend gives back into plain values to compare: rows into a comma list, a failing
 * call into its error code, a table into its row count. Nothing is shared between tests except
 * constants; the data lives in the backend that the caller owns.
 */
#pragma once
// A small schema and data set shared by the embedded backend's table tests.

#include "core/backend/sqlite/sqlite_backend.h"
#include "support/comparar_json.h"
#include "support/soporte.h"

#include <QTest>

#include <QEventLoop>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace prueba {

using qxtest::esperar;

// Written with PostgreSQL types and casts, and handed as it stands to the embedded backend by
// abrir. The differences between tables matter to tests: series.id has no default, so an insert
// must bring one; empleado_id is declared to become null when its employee is deleted, while
// cobrado_por has no such action; numero is unique per company, so two companies may both have a
// T1.
inline const char *const ddl = R"SQL(
-- companies and their settings (one row each, FK unique)
CREATE TABLE empresas (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  nombre text NOT NULL,
  nif text UNIQUE
);
CREATE TABLE config (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  empresa_id uuid NOT NULL UNIQUE REFERENCES empresas (id) ON DELETE CASCADE,
  tema text DEFAULT 'claro',
  opciones jsonb DEFAULT '{}'::jsonb
);
CREATE TABLE empleados (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  nombre text NOT NULL,
  activo boolean DEFAULT true,
  pin text
);
CREATE TABLE tickets (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  empleado_id uuid REFERENCES empleados (id) ON DELETE SET NULL,
  cobrado_por uuid REFERENCES empleados (id),
  numero text,
  total double precision DEFAULT 0,
  unidades integer,
  pagado boolean DEFAULT false,
  lineas jsonb DEFAULT '[]'::jsonb,
  fecha timestamptz,
  dia date,
  cliente text,
  CONSTRAINT tickets_numero_key UNIQUE (empresa_id, numero)
);
CREATE TABLE series (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  prefijo text,
  siguiente_numero integer DEFAULT 1,
  activa boolean DEFAULT true
);
CREATE TABLE contadores (
  id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
  empresa_id uuid NOT NULL REFERENCES empresas (id) ON DELETE CASCADE,
  tipo text NOT NULL,
  ultimo integer NOT NULL DEFAULT 0,
  UNIQUE (empresa_id, tipo)
);
)SQL";

// Fixed ids of the sample data.
inline const std::string E1 = "e1000000-0000-4000-8000-000000000001";
inline const std::string E2 = "e2000000-0000-4000-8000-000000000002";
inline const std::string P1 = "a1000000-0000-4000-8000-000000000001";  // Ana, company 1
inline const std::string P2 = "a2000000-0000-4000-8000-000000000002";  // Bruno, company 1, inactive
inline const std::string P3 = "a3000000-0000-4000-8000-000000000003";  // Carla, company 2

// With the default path each call gives a new, separate database in memory, so tests don't see
// each other's rows. Pass a file path to keep the data beyond one backend, or another schema to
// replace ddl.
inline std::unique_ptr<qx::SqliteBackend> abrir(const std::string &esquema = ddl,
                                                const std::string &ruta = ":memory:") {
    return std::make_unique<qx::SqliteBackend>(
        qx::SqliteBackendOptions{ruta, "", esquema, qxtest::carpetaTemporal().toStdString()});
}

// Two companies (only the first with settings), three employees, five tickets:
//   T1 E1 10.5  1    paid    2025-01-01T10:00Z        "Ñu Pérez"  Ana
//   T2 E1 20    2    unpaid  2025-01-02T10:00+01:00   "ÁLVARO"    Ana
//   T3 E1 30    null unpaid  null                     null        nobody
//   T4 E2 5     4    paid    2025-01-03T00:00Z        "Zeta"      Carla
//   T5 E2 7.25  5    paid    2025-01-01T23:59:59.999Z "ala"       Carla
inline void sembrar(qx::SqliteBackend &b) {
    using qx::Json;
    // Companies go first because the rows that follow refer to them by foreign key; for the same
    // reason employees go before tickets.
    b.insertar("empresas",
               Json::array({{{"id", E1}, {"nombre", "Alfa"}, {"nif", "B1"}},
                            {{"id", E2}, {"nombre", "Beta"}, {"nif", "B2"}}}),
               false);
    b.insertar("config", {{"empresa_id", E1}, {"tema", "oscuro"}}, false);
    // Ana and Carla leave out activo and so rely on the column's default, true; only Bruno sets
    // it.
    b.insertar(
        "empleados",
        Json::array({{{"id", P1}, {"empresa_id", E1}, {"nombre", "Ana"}},
                     {{"id", P2}, {"empresa_id", E1}, {"nombre", "Bruno"}, {"activo", false}},
                     {{"id", P3}, {"empresa_id", E2}, {"nombre", "Carla"}}}),
        false);
    // No ticket gives an id, so tests tell them apart by numero. T2's offset makes it 09:00Z, so
    // by instant the order is T1, T5, T2, T4, with T3 undated. T4 and T5 also leave dia out.
    b.insertar("tickets",
               Json::array({
                   {{"empresa_id", E1},
                    {"numero", "T1"},
                    {"total", 10.5},
                    {"unidades", 1},
                    {"pagado", true},
                    {"fecha", "2025-01-01T10:00:00Z"},
                    {"dia", "2025-01-01"},
                    {"cliente", "Ñu Pérez"},
                    {"empleado_id", P1}},
                   {{"empresa_id", E1},
                    {"numero", "T2"},
                    {"total", 20},
                    {"unidades", 2},
                    {"pagado", false},
                    {"fecha", "2025-01-02T10:00:00+01:00"},
                    {"dia", "2025-01-02"},
                    {"cliente", "ÁLVARO"},
                    {"empleado_id", P1}},
                   {{"empresa_id", E1}, {"numero", "T3"}, {"total", 30}},
                   {{"empresa_id", E2},
                    {"numero", "T4"},
                    {"total", 5},
                    {"unidades", 4},
                    {"pagado", true},
                    {"fecha", "2025-01-03T00:00:00Z"},
                    {"cliente", "Zeta"},
                    {"empleado_id", P3}},
                   {{"empresa_id", E2},
                    {"numero", "T5"},
                    {"total", 7.25},
                    {"unidades", 5},
                    {"pagado", true},
                    {"fecha", "2025-01-01T23:59:59.999Z"},
                    {"cliente", "ala"},
                    {"empleado_id", P3}},
               }),
               false);
}

// The values of `campo` in the rows, joined with commas ("T1,T2").
inline QString campos(const qx::Json &filas, const std::string &campo = "numero") {
    QStringList out;
    for (const auto &f : filas) {
        // A row without the field makes at() throw instead of yielding a blank. Strings go in
        // without quotes and other values as JSON, so 10.5 gives "10.5" and a null gives "null".
        const auto &v = f.at(campo);
        out << QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
    }
    return out.join(',');
}

// The code of the BackendError that `f` throws, or "(sin error)".
inline std::string codigoDe(const std::function<void()> &f) {
    try {
        // Only BackendError is turned into a code; an exception of another type goes through to
        // the test.
        f();
    } catch (const qx::BackendError &e) {
        return e.code();
    }
    return "(sin error)";
}

inline long long contar(qx::SqliteBackend &b, const std::string &tabla) {
    auto s = b.baseDatos().preparar("SELECT count(*) FROM " + qx::sqlite::citar(tabla));
    // count(*) without grouping gives one row even for an empty table, so a single step is enough
    // before reading column 0.
    s.paso();
    return s.entero(0);
}

}  // namespace prueba

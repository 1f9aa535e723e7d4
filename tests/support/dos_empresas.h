#pragma once
// Two companies, A and B, in a fresh embedded backend, each with its config row: what
// the tests of a company filter need (B's repository must never reach A's rows).

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <string>

namespace qxtest {

struct DosEmpresas {
    qx::SqliteBackend backend{qxtest::opcionesEnMemoria()};
    std::string a = qx::nuevoUuid();
    std::string b = qx::nuevoUuid();

    DosEmpresas() {
        for (const std::string *e : {&a, &b}) {
            esperar(backend.insert("empresas", qx::Json{{"id", *e}}));
            esperar(backend.insert("config", qx::Json{{"empresa_id", *e}}));
        }
    }
    // "A", "B" or "" (no company) to the company id.
    const std::string &empresa(const QString &nombre) const {
        static const std::string ninguna;
        return nombre == QLatin1String("A") ? a : nombre == QLatin1String("B") ? b : ninguna;
    }
    qx::Json fila(const char *tabla, const std::string &columna, const std::string &valor) {
        const qx::Json filas = backend.seleccionar(qx::Query(tabla).eq(columna, valor));
        return filas.empty() ? qx::Json() : filas.at(0);
    }
};

}  // namespace qxtest

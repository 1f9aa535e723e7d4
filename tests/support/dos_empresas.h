#pragma once
// Two companies, A and B, in a fresh embedded backend, each with its config row: what
// the tests of a company filter need (B's repository must never reach A's rows). A test
// gives B the rows it gives A where the schema allows (the same prefixes, numbers, codes
// and names), works on A, and checks with filasDe that B's rows are as they were.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/uuid.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <string>
#include <vector>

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
    // A series of `empresa`; its id.
    std::string serie(const std::string &empresa, const std::string &prefijo, int siguiente,
                      const std::string &tipo) {
        const std::string id = qx::nuevoUuid();
        esperar(backend.insert("series", qx::Json{{"id", id},
                                                  {"empresa_id", empresa},
                                                  {"nombre", prefijo},
                                                  {"prefijo", prefijo},
                                                  {"tipo_doc", tipo},
                                                  {"siguiente_numero", siguiente}}));
        return id;
    }
    void contador(const std::string &empresa, const std::string &codigo, long long ultimo) {
        esperar(backend.insert(
            "contadores", qx::Json{{"empresa_id", empresa}, {"tipo", codigo}, {"ultimo", ultimo}}));
    }
    // Every row `empresa` has in the tables of money, numbering and tax records, table by
    // table: taken before and after working on the other company, they must be equal.
    qx::Json filasDe(const std::string &empresa) {
        static const std::vector<std::string> tablas = {"series",
                                                        "contadores",
                                                        "numeros_reservados",
                                                        "tickets",
                                                        "documentos",
                                                        "caja_tickets",
                                                        "stock_movimientos",
                                                        "operaciones_log",
                                                        "productos",
                                                        "clientes",
                                                        "importaciones_pendientes",
                                                        "verifactu_cadena",
                                                        "presupuestos_capitulados",
                                                        "reparaciones"};
        qx::Json r = qx::Json::object();
        for (const std::string &t : tablas)
            r[t] = backend.seleccionar(qx::Query(t).eq("empresa_id", empresa).orderBy("id"));
        return r;
    }
};

}  // namespace qxtest

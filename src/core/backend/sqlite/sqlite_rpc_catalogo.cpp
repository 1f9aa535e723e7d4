// The counter's catalogue read a page at a time, with the same contract as the hosted
// engine's (backend/supabase/migrations/0054_pagina_catalogo.sql):
//
//   pagina_catalogo(p_empresa_id, p_familia_id, p_inicio, p_limite, p_contar)
//       the company's active products of type "producto" (a product stored without a
//       type is one), of the family p_familia_id when given, in the order the table
//       keeps them (the order a plain read of it gives), from position p_inicio (0 when
//       not given, counted from 0) on, at most p_limite (1-500, 50 when not given).
//       Answers {"filas": [...]} with every column of each product and, unless p_contar
//       is false, "cantidad": how many products the whole list holds. A value a column
//       cannot hold (a file another program wrote) is null in its row; the row stays.
//
//   productos_bajo_minimo(p_empresa_id)
//       the company's active stock-controlled products whose minimum is above zero and
//       whose stock is at or below it (any type). Answers {"cantidad": how many,
//       "nombres": the first three names in character-code order}: what the home screen's
//       banner shows, without reading the catalogue.
//
//   contar_productos(p_empresa_id)
//       how many active products the company has (any type). Answers {"cantidad": n}:
//       the catalogue's heading, without reading every product.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"

#include <algorithm>

namespace qx::sqlite {

namespace {

Json paginaCatalogo(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    std::string donde = "empresa_id = ? AND activo = 1 AND coalesce(tipo, 'producto') = 'producto'";
    std::vector<Valor> valores{p.uuid("p_empresa_id")};
    const std::optional<std::string> familia = p.textoOpcional("p_familia_id");
    if (familia) {
        donde += " AND familia_id = ?";
        valores.emplace_back(*familia);
    }
    // Bounded as reals first: a finite number beyond the 64-bit range has no integer.
    const long long inicio =
        static_cast<long long>(std::clamp(p.numeroOpcional("p_inicio", 0), 0.0, 9.0e18));
    const long long limite =
        static_cast<long long>(std::clamp(p.numeroOpcional("p_limite", 50), 1.0, 500.0));
    const Tabla &tabla = *b.esquema().tabla("productos");
    Json r = Json::object();
    if (p.booleanoOpcional("p_contar", true)) {
        Sentencia s = b.baseDatos().preparar("SELECT count(*) FROM productos WHERE " + donde);
        s.enlazarTodos(valores);
        r["cantidad"] = s.paso() ? s.entero(0) : 0;
    }
    // A family's page: its positions from the index alone (it holds every column filtered
    // on), then only the page's rows from the table. The whole catalogue's: the table in
    // its own order (the company's column left out of the index choice with "+"), up to
    // the page's end, rather than sorting every position of the company.
    const std::string sql =
        familia ? "SELECT * FROM productos WHERE rowid IN (SELECT rowid FROM productos WHERE " +
                      donde + " ORDER BY rowid LIMIT ? OFFSET ?) ORDER BY rowid"
                : "SELECT * FROM productos WHERE +" + donde + " ORDER BY rowid LIMIT ? OFFSET ?";
    Sentencia s = b.baseDatos().preparar(sql);
    valores.emplace_back(limite);
    valores.emplace_back(inicio);
    s.enlazarTodos(valores);
    // A product whose row keeps a value its column cannot hold still shows, that value
    // empty: the page keeps the rows its count promises.
    r["filas"] = filasDeSentencia(tabla, s, true);
    return r;
}

// The index on (empresa_id, control_stock, activo) leaves only the stock-controlled
// products of the company to look at.
Json productosBajoMinimo(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const std::string donde =
        " FROM productos WHERE empresa_id = ? AND control_stock = 1 AND activo = 1"
        " AND stock_minimo > 0 AND stock_actual <= stock_minimo";
    const Valor empresa = p.uuid("p_empresa_id");
    Json r = Json::object();
    Sentencia cuenta = b.baseDatos().preparar("SELECT count(*)" + donde);
    cuenta.enlazarTodos({empresa});
    r["cantidad"] = cuenta.paso() ? cuenta.entero(0) : 0;
    Sentencia nombres =
        b.baseDatos().preparar("SELECT coalesce(nombre, '')" + donde + " ORDER BY nombre LIMIT 3");
    nombres.enlazarTodos({empresa});
    r["nombres"] = Json::array();
    while (nombres.paso()) r["nombres"].push_back(nombres.texto(0));
    return r;
}

Json contarProductos(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    Sentencia s = b.baseDatos().preparar(
        "SELECT count(*) FROM productos WHERE empresa_id = ? AND activo = 1");
    s.enlazarTodos({p.uuid("p_empresa_id")});
    return Json{{"cantidad", s.paso() ? s.entero(0) : 0}};
}

}  // namespace

void registrarRpcsCatalogo(SqliteBackend &backend) {
    backend.registrarRpc("pagina_catalogo", paginaCatalogo);
    backend.registrarRpc("productos_bajo_minimo", productosBajoMinimo);
    backend.registrarRpc("contar_productos", contarProductos);
}

}  // namespace qx::sqlite

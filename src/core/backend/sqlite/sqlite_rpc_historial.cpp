// The reads of the long histories, page by page, with the same contract as the hosted
// engine's (backend/supabase/migrations/0051_paginas_historial.sql):
//
//   pagina_tickets(p_empresa_id, p_desde, p_hasta, p_serie, p_busqueda, p_antes_fecha,
//                  p_antes_numero, p_antes_id, p_limite, p_contar)
//       the company's tickets with p_desde <= fecha_hora < p_hasta, of the series
//       p_serie when given, whose numero contains p_busqueda (case ignored) when given,
//       newest first (fecha_hora, then numero in code-point order with none as "",
//       then id, all descending), at most p_limite (1-500, 50 when not given),
//       strictly after the cursor (p_antes_fecha, p_antes_numero, p_antes_id) when one
//       is given. Answers {"filas": [...]} and, for a first page (no cursor) unless
//       p_contar is false, "cantidad": how many tickets the whole period holds under the
//       same filters.
//   renglones_tickets(p_empresa_id, p_desde, p_hasta, p_serie, p_busqueda, p_antes_fecha,
//                     p_antes_numero, p_antes_id, p_limite)
//       the same rows in the same order as pagina_tickets, but only what the tickets
//       report prints of each: id, numero, fecha_hora, metodo_pago, estado, total and
//       num_lineas (how many lines the ticket has; 0 when `lineas` is no list). Answers
//       {"filas": [...]}, never a count.
//   pagina_documentos(p_empresa_id, p_tipo, p_desde, p_hasta, p_serie,
//                     p_incluir_sin_serie, p_busqueda, p_antes_fecha, p_antes_numero,
//                     p_antes_id, p_limite,
//                     p_contar)
//       the same over the documents of one type by `fecha`; p_incluir_sin_serie also
//       brings the documents stored without a series (null or empty) when p_serie is
//       given; the search matches numero or cliente_nombre.
//   series_tickets(p_empresa_id), series_documentos(p_empresa_id, p_tipo)
//       the distinct series in use (a JSON array of texts, with null when some rows
//       have none), in no particular order; read by jumping from one value to the next
//       along the index, never by reading every row.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace qx::sqlite {

namespace {

struct ListaHistorial {
    const char *tabla;
    const char *columnaFecha;
    bool conTipo;
    std::vector<const char *> columnasBusqueda;
};

std::string instanteHistorial(const Parametros &p, const char *nombre, bool requerido) {
    const std::optional<std::string> t = p.textoOpcional(nombre);
    if (!t) {
        if (requerido) Parametros::falta(nombre);
        return {};
    }
    const std::optional<std::string> n = normalizarInstante(*t);
    if (!n)
        throw BackendError("22007",
                           "invalid input syntax for type timestamp with time zone: \"" + *t + "\"",
                           std::string("parámetro ") + nombre);
    return *n;
}

// "contains", for qx_ilike: the text's own %, _ and \ taken literally.
std::string patronContieneHistorial(const std::string &texto) {
    std::string r = "%";
    for (char c : texto) {
        if (c == '%' || c == '_' || c == '\\') r += '\\';
        r += c;
    }
    return r + "%";
}

struct CondicionHistorial {
    std::string sql;
    std::vector<Valor> valores;
    void y(const std::string &s, std::vector<Valor> v = {}) {
        sql += " AND " + s;
        valores.insert(valores.end(), v.begin(), v.end());
    }
};

// Company, type, series and search: the filters that the page and the count share.
CondicionHistorial filtrosHistorial(const ListaHistorial &l, const Parametros &p) {
    CondicionHistorial c;
    c.sql = "empresa_id = ?";
    c.valores.push_back(p.uuid("p_empresa_id"));
    if (l.conTipo) c.y("tipo = ?", {p.texto("p_tipo")});
    if (const auto serie = p.textoOpcional("p_serie")) {
        if (p.booleanoOpcional("p_incluir_sin_serie", false))
            c.y("(serie = ? OR serie IS NULL OR serie = '')", {*serie});
        else
            c.y("serie = ?", {*serie});
    }
    const std::string busqueda =
        QString::fromStdString(p.textoOpcional("p_busqueda").value_or("")).trimmed().toStdString();
    if (!busqueda.empty()) {
        std::string o;
        for (const char *col : l.columnasBusqueda) {
            o += (o.empty() ? "" : " OR ") + std::string("qx_ilike(") + col + ", ?)";
            c.valores.push_back(patronContieneHistorial(busqueda));
        }
        c.sql += " AND (" + o + ")";
    }
    return c;
}

// A page's condition (filters, period and cursor) and its limit; the count of the whole
// period goes into `r` when the page is a first one and `contar` allows it.
struct PaginaPedida {
    CondicionHistorial c;
    long long limite = 50;
    Json r = Json::object();
};

PaginaPedida paginaPedida(BaseDatos &db, const Parametros &p, const ListaHistorial &l,
                          bool contar) {
    PaginaPedida pedida;
    CondicionHistorial &c = pedida.c;
    c = filtrosHistorial(l, p);
    const std::string desde = instanteHistorial(p, "p_desde", true);
    const std::string hasta = instanteHistorial(p, "p_hasta", true);
    const std::string antes = instanteHistorial(p, "p_antes_fecha", false);
    const std::optional<std::string> antesId = p.uuidOpcional("p_antes_id");
    pedida.limite =
        static_cast<long long>(std::clamp(p.numeroOpcional("p_limite", 50), 1.0, 500.0));
    const std::string fecha = citar(l.columnaFecha);
    c.y(fecha + " >= ?", {desde});
    if (antes.empty()) {
        c.y(fecha + " < ?", {hasta});
        if (contar) {
            Sentencia s = db.preparar("SELECT count(*) FROM " + citar(l.tabla) + " WHERE " + c.sql);
            s.enlazarTodos(c.valores);
            pedida.r["cantidad"] = s.paso() ? s.entero(0) : 0;
        }
    } else {
        // After the cursor: one upper bound on the date (the tighter one), so the index
        // range starts at the cursor and a deep page costs as much as the first.
        if (antes < hasta)
            c.y(fecha + " <= ?", {antes});
        else
            c.y(fecha + " < ?", {hasta});
        if (antesId) {
            const std::string numero = p.textoOpcional("p_antes_numero").value_or("");
            c.y("(" + fecha +
                    " < ? OR coalesce(numero, '') < ? OR (coalesce(numero, '') = ? AND id < ?))",
                {antes, numero, numero, *antesId});
        } else {
            c.y(fecha + " < ?", {antes});
        }
    }
    return pedida;
}

// The statement reading `columnas` of the page's rows, newest first, bound.
Sentencia sentenciaPagina(BaseDatos &db, const ListaHistorial &l, PaginaPedida &pedida,
                          const std::string &columnas) {
    Sentencia s = db.preparar("SELECT " + columnas + " FROM " + citar(l.tabla) + " WHERE " +
                              pedida.c.sql + " ORDER BY " + citar(l.columnaFecha) +
                              " DESC, coalesce(numero, '') DESC, id DESC LIMIT ?");
    pedida.c.valores.push_back(pedida.limite);
    s.enlazarTodos(pedida.c.valores);
    return s;
}

// A list's page, and the count of its whole period when asked: only reads, off the window's
// thread (a year's count over a large file takes tens of milliseconds, a million tickets'
// over a hundred).
Json paginaHistorial(BaseDatos &db, const Esquema &esquema, const Json &params,
                     const ListaHistorial &l) {
    const Parametros p(params);
    PaginaPedida pedida = paginaPedida(db, p, l, p.booleanoOpcional("p_contar", true));
    Sentencia s = sentenciaPagina(db, l, pedida, "*");
    pedida.r["filas"] = filasDeSentencia(*esquema.tabla(l.tabla), s);
    return std::move(pedida.r);
}

const ListaHistorial &listaTickets() {
    static const ListaHistorial l{"tickets", "fecha_hora", false, {"numero"}};
    return l;
}

Json paginaTickets(BaseDatos &db, const Esquema &esquema, const Json &params) {
    return paginaHistorial(db, esquema, params, listaTickets());
}

// What the tickets report prints of each ticket of the page: the ticket's own columns
// decoded as a whole row's are, and the count of its lines instead of the lines. Only
// reads: a report reads every ticket of a year with it, off the window's thread.
Json renglonesTickets(BaseDatos &db, const Esquema &esquema, const Json &params) {
    static constexpr const char *columnas[] = {"id",          "numero", "fecha_hora",
                                               "metodo_pago", "estado", "total"};
    constexpr int n = int(std::size(columnas));
    const ListaHistorial &l = listaTickets();
    std::string seleccion;
    for (const char *c : columnas) seleccion += std::string(c) + ", ";
    seleccion += "CASE WHEN json_valid(lineas) AND json_type(lineas) = 'array' "
                 "THEN json_array_length(lineas) ELSE 0 END";
    const Parametros p(params);
    PaginaPedida pedida = paginaPedida(db, p, l, false);
    Sentencia s = sentenciaPagina(db, l, pedida, seleccion);
    const Tabla &tabla = *esquema.tabla(l.tabla);
    Json filas = Json::array();
    while (s.paso()) {
        Json fila = Json::object();
        for (int i = 0; i < n; ++i)
            fila[columnas[i]] = decodificar(*tabla.columna(columnas[i]), s, i);
        fila["num_lineas"] = s.entero(n);
        filas.push_back(std::move(fila));
    }
    pedida.r["filas"] = std::move(filas);
    return std::move(pedida.r);
}

Json paginaDocumentos(BaseDatos &db, const Esquema &esquema, const Json &params) {
    static const ListaHistorial l{"documentos", "fecha", true, {"numero", "cliente_nombre"}};
    return paginaHistorial(db, esquema, params, l);
}

// The distinct series: from each value to the next one along the (company[, type],
// series) index, then whether some row has none.
Json seriesHistorial(SqliteBackend &b, const Json &params, const char *tabla, bool conTipo) {
    const Parametros p(params);
    std::vector<Valor> base{p.uuid("p_empresa_id")};
    std::string donde = "empresa_id = ?";
    if (conTipo) {
        donde += " AND tipo = ?";
        base.emplace_back(p.texto("p_tipo"));
    }
    Json r = Json::array();
    std::optional<std::string> previa;
    for (;;) {
        std::vector<Valor> v = base;
        std::string sql =
            "SELECT serie FROM " + citar(tabla) + " WHERE " + donde + " AND serie IS NOT NULL";
        if (previa) {
            sql += " AND serie > ?";
            v.emplace_back(*previa);
        }
        Sentencia s = b.baseDatos().preparar(sql + " ORDER BY serie LIMIT 1");
        s.enlazarTodos(v);
        if (!s.paso()) break;
        previa = s.texto(0);
        r.push_back(*previa);
    }
    Sentencia nulos = b.baseDatos().preparar("SELECT 1 FROM " + citar(tabla) + " WHERE " + donde +
                                             " AND serie IS NULL LIMIT 1");
    nulos.enlazarTodos(base);
    if (nulos.paso()) r.push_back(nullptr);
    return r;
}

Json seriesTickets(SqliteBackend &b, const Json &params, const std::string &) {
    return seriesHistorial(b, params, "tickets", false);
}

Json seriesDocumentos(SqliteBackend &b, const Json &params, const std::string &) {
    return seriesHistorial(b, params, "documentos", true);
}

}  // namespace

void registrarRpcsHistorial(SqliteBackend &backend) {
    backend.registrarRpcLectura("pagina_tickets", paginaTickets);
    backend.registrarRpcLectura("renglones_tickets", renglonesTickets);
    backend.registrarRpcLectura("pagina_documentos", paginaDocumentos);
    backend.registrarRpc("series_tickets", seriesTickets);
    backend.registrarRpc("series_documentos", seriesDocumentos);
}

}  // namespace qx::sqlite

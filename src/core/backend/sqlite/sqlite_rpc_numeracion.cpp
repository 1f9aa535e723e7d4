// The numbering RPCs of the embedded backend, with the same contracts as the hosted
// engine's (backend/supabase/migrations/0002_numeracion.sql, 0022_reintentos_seguros.sql):
//   consumir_numero(p_empresa_id, p_tipo, p_clave)  the company's next number under a code
//   consumir_numero_serie(p_serie_id, p_clave)      a series' next number, which then advances
//   consumir_numero_presupuesto(p_empresa_id, p_clave)
//                                                   the company's next chaptered-budget number
//                                                   (0042_numeracion_presupuestos.sql)
//   crear_presupuesto_capitulado(p_empresa_id, p_presupuesto)
//                                                   numbers and stores a budget at once
//                                                   (0048_crear_presupuesto_capitulado.sql)
//   guardar_presupuesto_capitulado(p_empresa_id, p_presupuesto, p_version_base)
//                                                   stores an edited budget over the version
//                                                   its copy was read from
//                                                   (0089_guardar_presupuesto_capitulado.sql)
//   subir_contador(p_empresa_id, p_tipo, p_serie, p_minimo)
//                                                   raises to at least p_minimo every counter
//                                                   that numbers p_tipo documents of that
//                                                   serie (0049_subir_contador.sql)
// With p_clave (the id of the record the number is for) the number taken is kept against
// that key in numeros_reservados, and a repeated call with the same key and counter
// answers it again without taking another: a call whose answer was lost can be made
// again without leaving a gap. Without it every call takes a number.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_consulta.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/util/uuid.h"

#include <QDebug>
#include <QString>

#include <algorithm>
#include <set>

namespace qx::sqlite {

namespace {

// The number kept for `clave` under `contador`, if one was taken.
std::optional<long long> reservado(SqliteBackend &b, const std::string &empresa,
                                   const std::string &contador, const std::string &clave) {
    const Json filas = b.seleccionar(Query("numeros_reservados", "numero")
                                         .eq("empresa_id", empresa)
                                         .eq("contador", contador)
                                         .eq("clave", clave)
                                         .limitTo(1));
    if (filas.empty()) return std::nullopt;
    return filas.at(0).at("numero").get<long long>();
}

void reservar(SqliteBackend &b, const std::string &empresa, const std::string &contador,
              const std::string &clave, long long numero) {
    b.insertar("numeros_reservados",
               Json{{"id", nuevoUuid()},
                    {"empresa_id", empresa},
                    {"contador", contador},
                    {"clave", clave},
                    {"numero", numero}},
               false);
}

// The next value of a company's counter for one code; every call spends one value.
// The RPC's transaction is BEGIN IMMEDIATE, so two processes sharing the file take
// turns here and never read the same last value.
long long siguienteDelContador(SqliteBackend &b, const std::string &empresa,
                               const std::string &tipo) {
    const Query donde = Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", tipo);

    const Json filas = b.seleccionar(Query(donde).orderBy("ultimo", false).limitTo(1));
    if (filas.empty()) {
        Json fila = {{"empresa_id", empresa}, {"tipo", tipo}, {"ultimo", 1}};
        const Columna *id = tablaOError(b.esquema(), "contadores").columna("id");
        if (id && id->tipo == TipoColumna::Uuid && !id->defecto) fila["id"] = nuevoUuid();
        marcarActualizado(b, "contadores", fila);
        b.insertar("contadores", fila, false);
        return 1;
    }
    const Json &ultimo = filas.at(0).at("ultimo");
    const long long siguiente = (ultimo.is_number_integer() ? ultimo.get<long long>() : 0) + 1;
    Json valores = {{"ultimo", siguiente}};
    marcarActualizado(b, "contadores", valores);
    b.actualizar(donde, valores, false);
    return siguiente;
}

Json consumirNumero(SqliteBackend &b, const Json &params, const std::string &) {
    // Arguments are read in order, as the hosted engine converts them before running.
    const Parametros p(params);
    const auto empresaOpcional = p.uuidOpcional("p_empresa_id");
    const auto tipoOpcional = p.textoOpcional("p_tipo");
    const auto clave = p.uuidOpcional("p_clave");
    if (!empresaOpcional) Parametros::falta("p_empresa_id");
    if (!tipoOpcional) Parametros::falta("p_tipo");
    const std::string &empresa = *empresaOpcional;
    const std::string &tipo = *tipoOpcional;
    if (clave)
        if (const auto n = reservado(b, empresa, tipo, *clave)) return *n;
    const long long numero = siguienteDelContador(b, empresa, tipo);
    if (clave) reservar(b, empresa, tipo, *clave, numero);
    return numero;
}

// Hands out the series' next number as it stood before the call, and advances it.
Json consumirNumeroSerie(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const auto serieOpcional = p.uuidOpcional("p_serie_id");
    const auto clave = p.uuidOpcional("p_clave");
    if (!serieOpcional) Parametros::falta("p_serie_id");
    const std::string &serie = *serieOpcional;
    const Query donde = Query("series", "empresa_id, siguiente_numero").eq("id", serie);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) throw BackendError(codigos::lanzadoPorRpc, "Serie no encontrada");
    const std::string empresa = filas.at(0).at("empresa_id").get<std::string>();
    const std::string contador = "serie:" + serie;
    if (clave)
        if (const auto n = reservado(b, empresa, contador, *clave)) return *n;
    const Json &actual = filas.at(0).at("siguiente_numero");
    // A series without a next number starts at 1.
    const long long numero = actual.is_number_integer() ? actual.get<long long>() : 1;
    Json valores = {{"siguiente_numero", numero + 1}};
    marcarActualizado(b, "series", valores);
    b.actualizar(Query("series").eq("id", serie), valores, false);
    if (clave) reservar(b, empresa, contador, *clave, numero);
    return numero;
}

// The company's next chaptered-budget number: one more than the greater of its "PC"
// counter and the highest number its budgets carry (budgets numbered before the counter
// existed), so a number is never handed out twice, also after a deletion.
Json consumirNumeroPresupuesto(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const auto empresaOpcional = p.uuidOpcional("p_empresa_id");
    const auto clave = p.uuidOpcional("p_clave");
    if (!empresaOpcional) Parametros::falta("p_empresa_id");
    const std::string &empresa = *empresaOpcional;
    const std::string contador = "PC";
    if (clave)
        if (const auto n = reservado(b, empresa, contador, *clave)) return *n;
    long long mayor = 0;
    const Query donde =
        Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", contador);
    const Json filas = b.seleccionar(donde);
    const bool hayContador = !filas.empty();
    if (hayContador && filas.at(0).at("ultimo").is_number_integer())
        mayor = filas.at(0).at("ultimo").get<long long>();
    for (const Json &f :
         b.seleccionar(Query("presupuestos_capitulados", "numero").eq("empresa_id", empresa))) {
        const Json &n = f.at("numero");
        if (n.is_number_integer()) mayor = std::max(mayor, n.get<long long>());
    }
    const long long numero = mayor + 1;
    if (hayContador) {
        Json valores = {{"ultimo", numero}};
        marcarActualizado(b, "contadores", valores);
        b.actualizar(donde, valores, false);
    } else {
        Json fila = {{"empresa_id", empresa}, {"tipo", contador}, {"ultimo", numero}};
        const Columna *id = tablaOError(b.esquema(), "contadores").columna("id");
        if (id && id->tipo == TipoColumna::Uuid && !id->defecto) fila["id"] = nuevoUuid();
        marcarActualizado(b, "contadores", fila);
        b.insertar("contadores", fila, false);
    }
    if (clave) reservar(b, empresa, contador, *clave, numero);
    return numero;
}

// The budget row `propia` just written from `fila`, as a read of it answers: its chapters
// (a large value, thousands of items) are the list written rather than the text stored
// parsed again, which would hold the file's write lock and the memory of a second copy.
Json leidoComoGuardado(SqliteBackend &b, const Query &propia, Json &fila) {
    const auto capitulos = fila.find("capitulos");
    if (capitulos == fila.end() || !capitulos->is_array()) return b.seleccionar(propia).at(0);
    const Tabla &t = tablaOError(b.esquema(), propia.table);
    std::string columnas;
    for (const Columna &c : t.columnas)
        if (c.nombre != "capitulos") columnas += (columnas.empty() ? "" : ", ") + c.nombre;
    Query sinCapitulos(propia);
    sinCapitulos.columns = columnas;
    Json leida = b.seleccionar(sinCapitulos).at(0);
    Json r = Json::object();
    for (const Columna &c : t.columnas)
        r[c.nombre] = c.nombre == "capitulos" ? std::move(*capitulos) : std::move(leida[c.nombre]);
    return r;
}

// The row `dada` with its id, company and number set, made of its members moved rather
// than copied, its chapters last: an object keeps its members in a list that copies them
// all when it grows, and the chapters of a large budget are most of the row.
Json filaNumerada(Json &dada, const std::string &id, const std::string &empresa,
                  const Json &numero) {
    Json fila = Json::object();
    fila["id"] = id;
    fila["empresa_id"] = empresa;
    fila["numero"] = numero;
    for (auto &[clave, valor] : dada.items())
        if (clave != "id" && clave != "empresa_id" && clave != "numero" && clave != "capitulos")
            fila[clave] = std::move(valor);
    if (const auto capitulos = dada.find("capitulos"); capitulos != dada.end())
        fila["capitulos"] = std::move(*capitulos);
    return fila;
}

// Numbers the budget under its id and stores it, in the RPC's one transaction: a
// failed insert takes no number. A budget the company already has under that id (an
// earlier call whose answer was lost) is answered as stored, with nothing taken; an id
// another company uses is the insert's unique violation. Answers the stored row. The row
// given is moved into the one written: a budget of thousands of items is not copied.
Json crearPresupuestoCapitulado(SqliteBackend &b, Json &params, const std::string &u) {
    const Parametros p(params);
    const auto empresa = p.uuidOpcional("p_empresa_id");
    if (!empresa) Parametros::falta("p_empresa_id");
    if (p.valor("p_presupuesto").is_null()) Parametros::falta("p_presupuesto");
    Json &dada = params["p_presupuesto"];
    if (!dada.is_object()) throw BackendError("22P02", "p_presupuesto debe ser un objeto JSON");
    const std::string id = Parametros(dada).uuid("id");
    const Query propia =
        Query("presupuestos_capitulados").eq("id", id).eq("empresa_id", *empresa).limitTo(1);
    if (const Json ya = b.seleccionar(propia); !ya.empty()) return ya.at(0);
    const Json numero =
        consumirNumeroPresupuesto(b, Json{{"p_empresa_id", *empresa}, {"p_clave", id}}, u);
    Json fila = filaNumerada(dada, id, *empresa, numero);
    b.insertar("presupuestos_capitulados", fila, false);
    return leidoComoGuardado(b, propia, fila);
}

// The ids of the items a stored `capitulos` value holds as invoiced.
std::set<std::string> partidasFacturadas(const Json &capitulos) {
    std::set<std::string> r;
    if (!capitulos.is_array()) return r;
    for (const Json &c : capitulos) {
        if (!c.is_object()) continue;
        const auto partidas = c.find("partidas");
        if (partidas == c.end() || !partidas->is_array()) continue;
        for (const Json &p : *partidas) {
            if (!p.is_object() || p.value("facturada", Json(false)) != Json(true)) continue;
            const auto id = p.find("id");
            if (id != p.end() && id->is_string()) r.insert(id->get<std::string>());
        }
    }
    return r;
}

// True when `capitulos` holds, not invoiced, an item whose id is in `facturadas`.
bool desmarcaFacturadas(const Json &capitulos, const std::set<std::string> &facturadas) {
    if (facturadas.empty() || !capitulos.is_array()) return false;
    for (const Json &c : capitulos) {
        if (!c.is_object()) continue;
        const auto partidas = c.find("partidas");
        if (partidas == c.end() || !partidas->is_array()) continue;
        for (const Json &p : *partidas) {
            if (!p.is_object() || p.value("facturada", Json(false)) == Json(true)) continue;
            const auto id = p.find("id");
            if (id != p.end() && id->is_string() && facturadas.count(id->get<std::string>()))
                return true;
        }
    }
    return false;
}

// Stores an edited budget (`p_presupuesto`: its row, with its id and its new `version`)
// in the RPC's one transaction, only over the version its copy was read from
// (`p_version_base`: "" for a row stored without one; none for a copy never read). A row
// of the company holding another version, or holding as invoiced an item the copy has
// not invoiced, is left alone: {"guardado": false}. A row already at the new version (an
// earlier call whose answer was lost) is answered as stored; a missing row is inserted
// again, and an id another company uses is the insert's unique violation. The row is
// written as it comes, with no copy of it made: its chapters may be thousands of items.
Json guardarPresupuestoCapitulado(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const auto empresa = p.uuidOpcional("p_empresa_id");
    if (!empresa) Parametros::falta("p_empresa_id");
    const Json &fila = p.valor("p_presupuesto");
    if (fila.is_null()) Parametros::falta("p_presupuesto");
    if (!fila.is_object()) throw BackendError("22P02", "p_presupuesto debe ser un objeto JSON");
    const auto base = p.textoOpcional("p_version_base");
    const Parametros campos(fila);
    const std::string id = campos.uuid("id");
    const auto nueva = campos.textoOpcional("version");
    if (!nueva || nueva->empty()) Parametros::falta("version");
    const bool conEmpresa = campos.tiene("empresa_id");
    if (conEmpresa && campos.uuid("empresa_id") != *empresa)
        throw BackendError("22023", "p_presupuesto es de otra empresa que p_empresa_id");
    const Query propia = Query("presupuestos_capitulados").eq("id", id).eq("empresa_id", *empresa);
    const Json ya = b.seleccionar(Query(propia).select("version, capitulos").limitTo(1));
    if (ya.empty()) {
        if (conEmpresa) {
            b.insertar("presupuestos_capitulados", fila, false);
        } else {
            Json conEmpresa = fila;
            conEmpresa["empresa_id"] = *empresa;
            b.insertar("presupuestos_capitulados", conEmpresa, false);
        }
        return Json{{"guardado", true}};
    }
    const Json &guardada = ya.at(0);
    const std::string version =
        guardada.at("version").is_string() ? guardada.at("version").get<std::string>() : "";
    if (version == *nueva) return Json{{"guardado", true}};
    static const Json sinCapitulos;
    const auto capitulos = fila.find("capitulos");
    if ((base && version != *base) ||
        desmarcaFacturadas(capitulos == fila.end() ? sinCapitulos : *capitulos,
                           partidasFacturadas(guardada.at("capitulos"))))
        return Json{{"guardado", false}};
    b.actualizar(propia, fila, false);
    return Json{{"guardado", true}};
}

// The numbering code of a document type when no series is chosen, and the serie its
// numbers then carry. None for a type the numbering does not know.
struct CodigoTipoNumeracion {
    const char *tipo;
    const char *serie;
    const char *codigo;
};
constexpr CodigoTipoNumeracion kCodigosNumeracion[] = {
    {"factura", "F", "F"},    {"albaran", "A", "A"},          {"presupuesto", "P", "P"},
    {"proforma", "FP", "FP"}, {"informeTecnico", "IT", "IT"}, {"ticket", "T", "tickets"},
};

long long minimoSubirContador(const Parametros &p) {
    const Json &v = p.valor("p_minimo");
    if (v.is_null()) Parametros::falta("p_minimo");
    if (!v.is_number_integer())
        throw BackendError(codigos::valorInvalido,
                           "invalid input syntax for type integer: " + v.dump(),
                           "parámetro p_minimo");
    const long long n = v.get<long long>();
    if (n > 2147483647LL || n < -2147483648LL)
        throw BackendError("22003", "value \"" + v.dump() + "\" is out of range for type integer");
    if (n < 0) throw BackendError("22023", "El número mínimo no puede ser negativo");
    return n;
}

// Raises the company's counter `clave` to at least `minimo`; answers the value before.
long long subirContadorClave(SqliteBackend &b, const std::string &empresa, const std::string &clave,
                             long long minimo) {
    const Query donde = Query("contadores", "ultimo").eq("empresa_id", empresa).eq("tipo", clave);
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) {
        Json fila = {{"empresa_id", empresa}, {"tipo", clave}, {"ultimo", minimo}};
        const Columna *id = tablaOError(b.esquema(), "contadores").columna("id");
        if (id && id->tipo == TipoColumna::Uuid && !id->defecto) fila["id"] = nuevoUuid();
        marcarActualizado(b, "contadores", fila);
        b.insertar("contadores", fila, false);
        return 0;
    }
    const Json &u = filas.at(0).at("ultimo");
    const long long antes = u.is_number_integer() ? u.get<long long>() : 0;
    if (antes < minimo) {
        Json valores = {{"ultimo", minimo}};
        marcarActualizado(b, "contadores", valores);
        b.actualizar(donde, valores, false);
    }
    return antes;
}

// Raises to at least p_minimo every counter that numbers the company's p_tipo documents
// whose numbers carry p_serie: each of the company's series of that type with that
// prefix (its next number goes above p_minimo), and the type's own counter when the serie
// is the type's own ("F" for invoices, "T" for tickets...). A serie that neither names
// keeps its counter under its own text. Only raises, in the RPC's one transaction.
// Answers {"anterior": the lowest last number found before, "ultimo": the highest now}.
Json subirContador(SqliteBackend &b, const Json &params, const std::string &) {
    const Parametros p(params);
    const auto empresaOpcional = p.uuidOpcional("p_empresa_id");
    const auto tipoOpcional = p.textoOpcional("p_tipo");
    const auto serieOpcional = p.textoOpcional("p_serie");
    if (!empresaOpcional) Parametros::falta("p_empresa_id");
    if (!tipoOpcional) Parametros::falta("p_tipo");
    const long long minimo = minimoSubirContador(p);
    const CodigoTipoNumeracion *codigo = nullptr;
    for (const auto &c : kCodigosNumeracion)
        if (*tipoOpcional == c.tipo) codigo = &c;
    if (!codigo) throw BackendError("22023", "Tipo de documento no válido: " + *tipoOpcional);
    const std::string &empresa = *empresaOpcional;
    std::string serie = serieOpcional
                            ? QString::fromStdString(*serieOpcional).trimmed().toStdString()
                            : std::string();
    if (serie.empty()) serie = codigo->serie;

    std::optional<long long> anterior;
    long long despues = 0;
    auto anotar = [&anterior, &despues, minimo](long long antes) {
        anterior = anterior ? std::min(*anterior, antes) : antes;
        despues = std::max({despues, antes, minimo});
    };
    const Json series = b.seleccionar(Query("series", "id, tipo_doc, siguiente_numero")
                                          .eq("empresa_id", empresa)
                                          .eq("prefijo", serie)
                                          .orderBy("id"));
    for (const Json &s : series) {
        const Json &t = s.at("tipo_doc");
        if ((t.is_string() ? t.get<std::string>() : std::string("factura")) != codigo->tipo)
            continue;
        const Json &n = s.at("siguiente_numero");
        const long long siguiente = n.is_number_integer() ? n.get<long long>() : 1;
        anotar(siguiente - 1);
        if (siguiente <= minimo) {
            Json valores = {{"siguiente_numero", minimo + 1}};
            marcarActualizado(b, "series", valores);
            b.actualizar(Query("series").eq("id", s.at("id").get<std::string>()), valores, false);
        }
    }
    if (serie == codigo->serie)
        anotar(subirContadorClave(b, empresa, codigo->codigo, minimo));
    else if (!anterior)
        anotar(subirContadorClave(b, empresa, serie, minimo));
    // Keys in the order the hosted engine's jsonb gives them (shorter first).
    return Json{{"ultimo", despues}, {"anterior", *anterior}};
}

}  // namespace

Json rpcConsumirNumero(SqliteBackend &b, const Json &params) {
    return consumirNumero(b, params, "");
}
Json rpcConsumirNumeroSerie(SqliteBackend &b, const Json &params) {
    return consumirNumeroSerie(b, params, "");
}

namespace {

// The triggers that keep numbers going up, as the hosted engine's
// (0071_numeros_solo_suben.sql): a counter or a series is never lowered, and a counter
// never deleted while its company exists.
Disparadores disparadoresNumeracion() {
    const auto noBaja = [](const char *tabla, const char *columna) {
        return std::string("CREATE TRIGGER _qx_num_") + tabla + "_no_baja BEFORE UPDATE ON " +
               tabla + " WHEN coalesce(NEW." + columna + ", 0) < coalesce(OLD." + columna +
               ", 0) BEGIN SELECT "
               "RAISE(ABORT, '23514|La numeración no puede bajar'); END";
    };
    Disparadores d;
    d["_qx_num_contadores_no_baja"] = noBaja("contadores", "ultimo");
    d["_qx_num_series_no_baja"] = noBaja("series", "siguiente_numero");
    d["_qx_num_contadores_no_borra"] =
        "CREATE TRIGGER _qx_num_contadores_no_borra BEFORE DELETE ON contadores WHEN EXISTS "
        "(SELECT 1 FROM empresas e WHERE e.id = OLD.empresa_id) BEGIN SELECT "
        "RAISE(ABORT, '23514|Un contador de numeración no se borra'); END";
    return d;
}

struct NumeroUnico {
    const char *tabla;
    const char *indice;
    const char *columnas;
};

// The numbers already repeated in `n`'s table ("numero (veces)"), empty when none is.
std::string numerosRepetidos(BaseDatos &db, const NumeroUnico &n) {
    Sentencia s = db.preparar(std::string("SELECT ") + n.columnas + ", count(*) FROM " + n.tabla +
                              " WHERE numero <> '' GROUP BY " + n.columnas +
                              " HAVING count(*) > 1 ORDER BY 1 LIMIT 50");
    std::string lista;
    while (s.paso()) {
        const int ultima = s.columnas() - 1;
        std::string fila;
        for (int i = 0; i < ultima; ++i) fila += (i ? " / " : "") + s.texto(i);
        lista += (lista.empty() ? "" : "; ") + fila + " (" + std::to_string(s.entero(ultima)) +
                 " veces)";
    }
    return lista;
}

}  // namespace

void instalarNumeracion(BaseDatos &db, const Esquema &esquema) {
    if (!esquema.tabla("contadores") || !esquema.tabla("series") || !esquema.tabla("empresas"))
        return;
    BaseDatos::Transaccion tx(db);
    rehacerDisparadores(db, disparadoresNumeracion(), disparadoresConPrefijo(db, "_qx_num_"));
    static constexpr NumeroUnico unicos[] = {
        {"tickets", "qx_numero_unico_tickets", "empresa_id, numero"},
        {"documentos", "qx_numero_unico_documentos", "empresa_id, tipo, numero"},
        {"presupuestos_capitulados", "qx_numero_unico_presupuestos_capitulados",
         "empresa_id, numero"},
    };
    for (const NumeroUnico &n : unicos) {
        if (!esquema.tabla(n.tabla)) continue;
        const std::string repetidos = numerosRepetidos(db, n);
        if (!repetidos.empty()) {
            qWarning().noquote() << "Números repetidos en" << n.tabla
                                 << "(sin clave única hasta corregirlos):"
                                 << QString::fromStdString(repetidos);
            continue;
        }
        db.ejecutar(std::string("CREATE UNIQUE INDEX IF NOT EXISTS ") + n.indice + " ON " +
                    n.tabla + " (" + n.columnas + ") WHERE numero <> ''");
    }
    // A saved budget's version is read back by its id and company on the window's thread
    // (the check of each save). Stored in the row, the version comes after the chapters,
    // which in a budget of thousands of items fill thousands of pages that the read would
    // go through; this index answers it alone.
    if (const Tabla *p = esquema.tabla("presupuestos_capitulados");
        p && p->columna("version") && p->columna("empresa_id"))
        db.ejecutar("CREATE UNIQUE INDEX IF NOT EXISTS qx_version_presupuestos_capitulados ON "
                    "presupuestos_capitulados (id, empresa_id, version)");
    tx.confirmar();
}

void registrarRpcsNumeracion(SqliteBackend &backend) {
    backend.registrarRpc("consumir_numero", consumirNumero);
    backend.registrarRpc("consumir_numero_serie", consumirNumeroSerie);
    backend.registrarRpc("consumir_numero_presupuesto", consumirNumeroPresupuesto);
    // A budget of thousands of items is a large row: it is written off the window's thread.
    backend.registrarRpcAparte("crear_presupuesto_capitulado", crearPresupuestoCapitulado);
    backend.registrarRpcAparte("guardar_presupuesto_capitulado", guardarPresupuestoCapitulado);
    backend.registrarRpc("subir_contador", subirContador);
}

}  // namespace qx::sqlite

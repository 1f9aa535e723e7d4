/*
 * Reads and writes one company's data for an import: history rows, lookups of what is already
 * stored, numbering counters and the marks of unfinished imports. The company id held by the
 * object goes into each request, so callers don't pass it. The lookups all end in one batched
 * reader, valoresGuardados, while mayoresPorSerie finds the numbers that the counters have to
 * reach. The methods are separate steps: nothing here ties marking, inserting, raising and
 * unmarking together, so the caller has to run them in order.
 */
#include "shared/repositories/importacion_repository.h"

#include "shared/services/oplog_service.h"

#include <algorithm>

namespace qx {

namespace {

// Bounds the loop in mayoresPorSerie, which makes one request per serie: a call costs at most 100
// such reads plus the one for rows without a serie.
constexpr int kMaxSeriesSincronizadas = 100;
constexpr const char *kTablaPendientes = "importaciones_pendientes";

// Null, text and fractions give 0, which can't be mistaken for a stored number here because the
// queries ask only for numbers above 0.
std::int64_t enteroDe(const Json &v) { return v.is_number_integer() ? v.get<std::int64_t>() : 0; }

}  // namespace

QCoro::Task<ResultadoLote> ImportacionRepository::insertarHistorial(std::string tabla,
                                                                    std::vector<Json> filas,
                                                                    ReintentoFila reintento,
                                                                    AvanceLote avance) {
    // The rows are stamped with this company before they are written: a missing, non-text or
    // different `empresa_id` is overwritten. The is_string test has to come before get_ref, which
    // throws on a value of another type.
    for (Json &f : filas) {
        const auto it = f.find("empresa_id");
        if (it == f.end() || !it->is_string() || it->get_ref<const std::string &>() != empresaId_)
            f["empresa_id"] = empresaId_;
    }
    co_return co_await insertarSinDuplicar(backend_, std::move(tabla), empresaId_, std::move(filas),
                                           std::move(reintento), std::move(avance));
}

QCoro::Task<std::set<std::string>>
ImportacionRepository::clientesExistentes(std::vector<std::string> ids) {
    co_return co_await idsGuardados("clientes", std::move(ids));
}

namespace {

// The values of `columna` among `valores` that the company's rows of `tabla` hold (with
// `soloActivos`, only its active rows), read in requests of kIdsPorConsulta values.
QCoro::Task<std::set<std::string>> valoresGuardados(Backend &backend, std::string empresaId,
                                                    std::string tabla, std::string columna,
                                                    std::vector<std::string> valores,
                                                    bool soloActivos) {
    std::set<std::string> r;
    // unique only drops neighbouring duplicates, so the sort must come first. Without this step a
    // repeated value would be sent again and could add requests. An empty list skips the loop and
    // gives an empty set with no request.
    std::sort(valores.begin(), valores.end());
    valores.erase(std::unique(valores.begin(), valores.end()), valores.end());
    for (size_t inicio = 0; inicio < valores.size(); inicio += kIdsPorConsulta) {
        Json lote = Json::array();
        // The last batch may be short, hence the min: if the batch size were 100, 250 distinct
        // values would go out as 100, 100 and 50.
        for (size_t i = inicio; i < std::min(valores.size(), inicio + size_t(kIdsPorConsulta)); ++i)
            lote.push_back(valores[i]);
        // `activo` is requested only when the filter below reads it; f.at would throw on a row
        // that lacks the column.
        Query q = Query(tabla, soloActivos ? columna + ", activo" : columna)
                      .eq("empresa_id", empresaId)
                      .in(columna, std::move(lote));
        const Json filas = co_await backend.select(std::move(q));
        for (const Json &f : filas) {
            // Only an explicit false drops a row. A null `activo` counts as active, which a query
            // condition `activo = true` would not do.
            if (soloActivos && f.at("activo").is_boolean() && !f.at("activo").get<bool>()) continue;
            if (f.at(columna).is_string()) r.insert(f.at(columna).get<std::string>());
        }
    }
    co_return r;
}

}  // namespace

QCoro::Task<std::set<std::string>>
ImportacionRepository::idsGuardados(std::string tabla, std::vector<std::string> ids) {
    co_return co_await valoresGuardados(backend_, empresaId_, std::move(tabla), "id",
                                        std::move(ids), false);
}

QCoro::Task<std::set<std::string>>
ImportacionRepository::nifsDeClientesActivos(std::vector<std::string> nifs) {
    co_return co_await valoresGuardados(backend_, empresaId_, "clientes", "nif", std::move(nifs),
                                        true);
}

QCoro::Task<ImportacionRepository::Subida>
ImportacionRepository::subirContador(std::string tipo, std::string serie, std::int64_t minimo) {
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    params["p_tipo"] = tipo;
    params["p_serie"] = serie;
    params["p_minimo"] = minimo;
    // A BackendError raised below comes after the backend has answered, so it does not prove that
    // the counters were left untouched.
    Json r = co_await backend_.rpc("subir_contador", std::move(params));
    // The result may come bare or as a one-row list: [{"anterior": 41, "ultimo": 57}] and the
    // object alone both give Subida{41, 57}.
    if (r.is_array() && r.size() == 1) r = r.at(0);
    if (!r.is_object() || !r.contains("anterior") || !r.contains("ultimo") ||
        !r.at("anterior").is_number_integer() || !r.at("ultimo").is_number_integer())
        throw BackendError("PGRST000", "Respuesta no válida de subir_contador", r.dump());
    co_return Subida{r.at("anterior").get<std::int64_t>(), r.at("ultimo").get<std::int64_t>()};
}

QCoro::Task<void> ImportacionRepository::marcarPendiente(std::string id, std::string tipo) {
    Json fila = Json::object();
    fila["id"] = std::move(id);
    fila["empresa_id"] = empresaId_;
    fila["tipo"] = std::move(tipo);
    co_await backend_.insert(kTablaPendientes, std::move(fila));
}

QCoro::Task<void> ImportacionRepository::quitarPendiente(std::string id) {
    // The company condition goes with the id, so a mark belonging to another company is never
    // removed through this object.
    co_await backend_.remove(Query(kTablaPendientes).eq("id", id).eq("empresa_id", empresaId_));
}

QCoro::Task<bool> ImportacionRepository::anotar(std::string marca, std::string tabla, Json extra) {
    EntradaOplog op;
    op.empresaId = empresaId_;
    op.operacion = "importar";
    op.tabla = std::move(tabla);
    op.registroId = std::move(marca);
    op.datosExtra = std::move(extra);
    co_return co_await OplogService::registrarUnaVez(backend_, std::move(op));
}

QCoro::Task<std::vector<ImportacionRepository::Pendiente>> ImportacionRepository::pendientes() {
    const Json filas = co_await backend_.select(
        Query(kTablaPendientes, "id, tipo").eq("empresa_id", empresaId_).orderBy("created_at"));
    std::vector<Pendiente> r;
    // Both columns must hold text: a null or missing one throws, and the whole read fails rather
    // than skipping that mark.
    for (const Json &f : filas)
        r.push_back({f.at("id").get<std::string>(), f.at("tipo").get<std::string>()});
    co_return r;
}

// Finds the maxima by repeated one-row reads instead of fetching all documents. With A at 120 and
// 119 and B at 80, the first read gives A 120, the second excludes A and gives B 80, and the third
// is empty and ends the loop. If the highest row without a serie is 95 and `serieDelTipo` is B, B
// is then lifted to 95.
QCoro::Task<std::vector<std::pair<std::string, std::int64_t>>>
ImportacionRepository::mayoresPorSerie(std::string tipo, std::string serieDelTipo) {
    const bool tickets = tipo == "ticket";
    auto consulta = [&] {
        Query q = Query(tickets ? "tickets" : "documentos", "serie, numero_correlativo")
                      .eq("empresa_id", empresaId_)
                      .gt("numero_correlativo", 0);
        // Tickets have a table of their own; the other types share `documentos` and need the type
        // condition to keep their numbers apart.
        if (!tickets) q.eq("tipo", tipo);
        return q;
    };
    std::vector<std::pair<std::string, std::int64_t>> r;
    // One small read per serie: the highest row of the series not yet found.
    Query conSerie = consulta().neq("serie", "");
    for (int i = 0; i < kMaxSeriesSincronizadas; ++i) {
        // The order and limit go on a copy, so `conSerie` gathers nothing but the exclusions from
        // one turn to the next.
        Query q = conSerie;
        const Json filas =
            co_await backend_.select(std::move(q.orderBy("numero_correlativo", false).limitTo(1)));
        if (filas.empty()) break;
        const std::string serie = filas.at(0).at("serie").get<std::string>();
        r.emplace_back(serie, enteroDe(filas.at(0).at("numero_correlativo")));
        // This exclusion is what moves the loop on; without it each read would return the same
        // row.
        conSerie.neq("serie", serie);
    }
    Query sinSerie = consulta().is("serie", nullptr);
    const Json filas = co_await backend_.select(
        std::move(sinSerie.orderBy("numero_correlativo", false).limitTo(1)));
    if (!filas.empty()) {
        const std::int64_t n = enteroDe(filas.at(0).at("numero_correlativo"));
        // The type's serie may already be in the list from rows that name it. Both groups share
        // one numbering, so they are merged into one entry that keeps the higher number.
        auto it = std::find_if(r.begin(), r.end(),
                               [&](const auto &p) { return p.first == serieDelTipo; });
        if (it == r.end())
            r.emplace_back(serieDelTipo, n);
        else
            it->second = std::max(it->second, n);
    }
    co_return r;
}

}  // namespace qx

#include "shared/repositories/series_repository.h"

#include "core/util/json_lectura.h"
#include "core/util/uuid.h"
#include "shared/models/numeracion.h"

#include <QString>

#include <algorithm>
#include <map>
#include <set>

namespace qx {

std::string SerieDetectada::ejemplo() const {
    return formarNumero(serie, siguiente, momentoActual());
}

SerieFact SerieDetectada::toSerieFact() const {
    SerieFact s;
    s.nombre = serie;
    s.prefijo = serie;
    s.tipoDoc = tipo;
    s.siguienteNumero = siguiente;
    s.activa = true;
    return s;
}

std::vector<SerieFact> SeriesRepository::activas(const Json &filas) {
    if (!filas.is_array()) throw ErrorTipo("", "Se esperaba una lista de filas de series");
    std::vector<SerieFact> r;
    for (const Json &f : filas)
        if (f.value("activa", Json()) == Json(true)) r.push_back(SerieFact::fromRow(f));
    return r;
}

std::unique_ptr<Flujo<std::vector<SerieFact>>> SeriesRepository::stream() {
    StreamSpec spec;
    spec.table = "series";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    spec.order = OrderBy{"tipo_doc", false, std::nullopt};
    return std::make_unique<Flujo<std::vector<SerieFact>>>(backend_.stream(spec),
                                                           &SeriesRepository::activas);
}

QCoro::Task<void> SeriesRepository::crear(SerieFact serie) {
    Json fila = serie.toRow(empresaId_);
    fila["id"] = nuevoUuid();
    co_await backend_.insert("series", std::move(fila));
}

QCoro::Task<void> SeriesRepository::actualizar(SerieFact serie) {
    Json fila = serie.toRow(empresaId_);
    Query donde = Query("series").eq("id", serie.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

QCoro::Task<void> SeriesRepository::eliminar(std::string id) {
    Json valores = Json::object();
    valores["activa"] = false;
    Query donde = Query("series").eq("id", id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<std::vector<SerieDetectada>>
SeriesRepository::detectarSeriesEnUso(std::vector<SerieFact> series) {
    auto mayus = [](const std::string &s) {
        return QString::fromStdString(s).toUpper().toStdString();
    };
    std::set<std::string> definidas;
    for (const auto &s : series) definidas.insert(mayus(s.prefijo));

    std::map<std::string, SerieDetectada> porClave;
    auto anotar = [&](const Json &fila, const std::string &tipo) {
        const std::string prefijo = mayus(leerTexto(fila, "serie", ""));
        if (prefijo.empty() || definidas.count(prefijo)) return;
        const std::int64_t numero = leerEntero(fila, "numero_correlativo", 0);
        const std::string clave = prefijo + "|" + tipo;
        auto it = porClave.find(clave);
        if (it == porClave.end())
            porClave[clave] = SerieDetectada{prefijo, tipo, numero + 1};
        else
            it->second.siguiente = std::max(it->second.siguiente, numero + 1);
    };

    try {
        Query q =
            Query("documentos", "serie, tipo, numero_correlativo").eq("empresa_id", empresaId_);
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) anotar(f, leerTexto(f, "tipo", "factura"));
    } catch (...) {
    }
    try {
        Query q = Query("tickets", "serie, numero_correlativo").eq("empresa_id", empresaId_);
        const Json filas = co_await backend_.select(std::move(q));
        for (const Json &f : filas) anotar(f, "ticket");
    } catch (...) {
    }

    std::vector<SerieDetectada> r;
    for (auto &[clave, d] : porClave) r.push_back(std::move(d));
    std::stable_sort(r.begin(), r.end(),
                     [](const auto &a, const auto &b) { return a.serie < b.serie; });
    co_return r;
}

}  // namespace qx

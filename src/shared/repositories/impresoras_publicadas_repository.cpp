/*
 * Keeps and reads a company's list of print stations, one row per device. publicar writes the
 * device's row and stamps it with the current time; listar and resolverDestino sort by that stamp,
 * so the latest publish decides which station comes first. Without a company the reads give an
 * empty result, while the writes throw.
 */
#include "shared/repositories/impresoras_publicadas_repository.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace qx {

namespace {

const char *const kTabla = "impresoras_publicadas";

// Text is returned as it is, because dump would put quotes around it; other values use their JSON
// form, so an id stored as the number 7 becomes "7".
std::optional<std::string> comoTexto(const Json &fila, const char *clave) {
    if (!fila.is_object()) return std::nullopt;
    const auto it = fila.find(clave);
    if (it == fila.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

}  // namespace

ImpresoraPublicada ImpresoraPublicada::fromRow(const Json &fila) {
    ImpresoraPublicada p;
    p.id = comoTexto(fila, "id").value_or("");
    p.dispositivoId = comoTexto(fila, "dispositivo_id").value_or("");
    p.nombreDispositivo = comoTexto(fila, "nombre_dispositivo").value_or("?");
    // Stays without a value when the column is null, so a station without a named printer can be
    // told from one with a name.
    p.nombreImpresora = comoTexto(fila, "nombre_impresora");
    p.tipoImpresora = comoTexto(fila, "tipo_impresora").value_or("termica");
    return p;
}

QCoro::Task<std::vector<ImpresoraPublicada>> ImpresorasPublicadasRepository::listar() {
    std::vector<ImpresoraPublicada> r;
    if (empresaId_.empty()) co_return r;
    Query q(kTabla);
    q.eq("empresa_id", empresaId_).orderBy("updated_at", false);
    const Json filas = co_await backend_.select(std::move(q));
    for (const Json &f : filas) r.push_back(ImpresoraPublicada::fromRow(f));
    co_return r;
}

QCoro::Task<void>
ImpresorasPublicadasRepository::publicar(std::string dispositivoId, std::string nombreDispositivo,
                                         std::optional<std::string> nombreImpresora,
                                         std::string tipoImpresora) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa seleccionada");
    std::optional<std::string> nombre;
    // "  Cocina " is stored as "Cocina", and a name of spaces only becomes null, the same as
    // giving none.
    if (nombreImpresora) {
        const QString t = QString::fromStdString(*nombreImpresora).trimmed();
        if (!t.isEmpty()) nombre = t.toStdString();
    }
    Json f = Json::object();
    f["empresa_id"] = empresaId_;
    f["dispositivo_id"] = std::move(dispositivoId);
    f["nombre_dispositivo"] = std::move(nombreDispositivo);
    f["nombre_impresora"] = nombre ? Json(*nombre) : Json(nullptr);
    f["tipo_impresora"] = std::move(tipoImpresora);
    // Taken from this device's clock, in UTC so that stamps from devices in different time zones
    // compare correctly. Leaving it out of a publish would break the newest-first order of the
    // reads.
    f["updated_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    UpsertOptions o;
    // These two columns identify a station: a second publish from the same device updates its row
    // instead of adding another.
    o.onConflict = {"empresa_id", "dispositivo_id"};
    co_await backend_.upsert(kTabla, std::move(f), o);
}

QCoro::Task<void> ImpresorasPublicadasRepository::eliminar(std::string id) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa seleccionada");
    Query donde(kTabla);
    donde.eq("empresa_id", empresaId_).eq("id", std::move(id));
    co_await backend_.remove(std::move(donde));
}

// Uses the same order as listar but reads one column of one row. A failed read and a company
// without stations both give none, so the caller can't tell them apart.
QCoro::Task<std::optional<std::string>> ImpresorasPublicadasRepository::resolverDestino() {
    if (empresaId_.empty()) co_return std::nullopt;
    try {
        Query q(kTabla);
        q.select("dispositivo_id")
            .eq("empresa_id", empresaId_)
            .orderBy("updated_at", false)
            .limitTo(1);
        const Json filas = co_await backend_.select(std::move(q));
        if (!filas.is_array() || filas.empty()) co_return std::nullopt;
        co_return comoTexto(filas.at(0), "dispositivo_id");
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace qx

#pragma once
// Numbering series of one company: the list (realtime), creation, updates, soft
// deletion, and the prefixes that documents and tickets already use without a series.

#include "core/backend/backend.h"
#include "shared/models/serie_fact.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace qx {

// A prefix in use that no active series defines.
struct SerieDetectada {
    std::string serie;           // upper-cased prefix
    std::string tipo;            // documentos.tipo, or "ticket"
    std::int64_t siguiente = 1;  // highest numero_correlativo + 1

    std::string ejemplo() const;
    // A proposed series: id "", nombre and prefijo the prefix, activa.
    SerieFact toSerieFact() const;
};

class SeriesRepository {
public:
    SeriesRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The active series, ordered by document type from Z to A.
    std::unique_ptr<Flujo<std::vector<SerieFact>>> stream();
    // The active series of one emitted list of rows.
    static std::vector<SerieFact> activas(const Json &filas);

    // Inserts under a new random id (the record's own id is ignored).
    QCoro::Task<void> crear(SerieFact serie);
    QCoro::Task<void> actualizar(SerieFact serie);
    QCoro::Task<void> eliminar(std::string id);
    // The prefixes of the company's documents and tickets that none of `series` defines,
    // sorted by prefix. Never fails: a read that fails keeps what it gathered.
    QCoro::Task<std::vector<SerieDetectada>> detectarSeriesEnUso(std::vector<SerieFact> series);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

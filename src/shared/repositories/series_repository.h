#pragma once
// Numbering series of one company: the list (realtime), creation, updates, soft
// deletion, and the prefixes that documents and tickets already use without a series.
//
// A series is stored only when it cannot hand out a legal number twice: its prefix is
// 1 to 6 of A-Z, 0-9 and "-" (it reaches the number texts, the VERI*FACTU records, the
// QR link and file names), no other active series of its type has that prefix, and its
// next number is above every number already handed out for that prefix and type (the
// stored documents or tickets, the numbers kept by the company's series of that prefix,
// and the standard counter when the prefix is the type's own code).
//
// The standard numbering of a type (F, A, P, FP, T) is used again once the type has no
// active series. So when an update or a deletion takes a series off its type while its
// prefix is that type's own code, the standard counter is raised to the last number the
// series handed out: it then continues after them instead of issuing them again.

#include "core/backend/backend.h"
#include "shared/models/serie_fact.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stdexcept>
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

// A series that cannot be stored as given; its text says why, in Spanish.
class ErrorSerie : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SeriesRepository {
public:
    static constexpr int kMaxPrefijo = 6;
    // The document types a series may serve, in the order the settings show them.
    static const std::vector<std::string> &tiposDoc();
    // The prefix as stored: blanks trimmed, upper-cased.
    static std::string normalizarPrefijo(const std::string &prefijo);
    // Whether a stored-form prefix is 1 to 6 of A-Z, 0-9 and "-".
    static bool prefijoValido(const std::string &prefijo);

    SeriesRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The active series, ordered by document type from Z to A.
    std::unique_ptr<Flujo<std::vector<SerieFact>>> stream();
    // The active series of one emitted list of rows.
    static std::vector<SerieFact> activas(const Json &filas);

    // Both store the name trimmed and the prefix in its stored form, after the checks
    // above; a series that fails one raises ErrorSerie and nothing is written.
    // Inserts under a new random id (the record's own id is ignored).
    QCoro::Task<void> crear(SerieFact serie);
    QCoro::Task<void> actualizar(SerieFact serie);
    // Sets activa to false (the row stays); raises the standard counter as said above.
    // The highest number handed out so far for a stored-form prefix and a type (0 when
    // none). A read that fails is raised: the check cannot be skipped.
    QCoro::Task<std::int64_t> ultimoEmitido(std::string prefijo, std::string tipo);
    QCoro::Task<void> eliminar(std::string id);
    // The prefixes of the company's documents and tickets that none of `series` defines,
    // sorted by prefix. Never fails: a read that fails keeps what it gathered.
    QCoro::Task<std::vector<SerieDetectada>> detectarSeriesEnUso(std::vector<SerieFact> series);

private:
    // Normalises `serie` and raises ErrorSerie when it may not be stored.
    QCoro::Task<void> comprobar(SerieFact &serie);
    // The stored row of series `id` (null when there is none).
    QCoro::Task<Json> filaGuardada(std::string id);
    // After `antes` (the row as it was) was changed or deleted: raises the standard counter
    // of its type to the last number it handed out when its prefix is that type's code.
    QCoro::Task<void> continuarNumeracionEstandar(Json antes);

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

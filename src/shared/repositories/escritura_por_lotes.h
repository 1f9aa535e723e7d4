#pragma once
// Writing many rows of history at once: rows whose id the company already has are left
// alone (counted apart, never written twice), the rest go in batches, each batch one
// backend request and one transaction. A batch the backend refuses is written again row
// by row, so that only the rows at fault are lost and counted.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qx {

enum class EstadoFilaLote { nueva, existente, error };

struct ResultadoLote {
    int nuevas = 0;      // written now
    int existentes = 0;  // the company already had their id
    int errores = 0;
    std::optional<std::string> primerError;  // the text of the first failure
    std::vector<EstadoFilaLote> estados;     // one per row given, in order
};

// The rows written so far out of all of them.
using AvanceLote = std::function<void(int hechas, int total)>;
// For a row the backend refused alone: the row to try once more, or none.
using ReintentoFila = std::function<std::optional<Json>(const Json &fila, const BackendError &)>;

// Ids per read of the stored ones (kept short enough for a request address). The rows of
// one write request are as many as the backend takes (Backend::filasPorInsercionNueva).
inline constexpr int kIdsPorConsulta = 150;

// Writes `filas` (each with its "id" and the company's "empresa_id") into `tabla`.
QCoro::Task<ResultadoLote> insertarSinDuplicar(Backend &backend, std::string tabla,
                                               std::string empresaId, std::vector<Json> filas,
                                               ReintentoFila reintento = {},
                                               AvanceLote avance = {});

}  // namespace qx

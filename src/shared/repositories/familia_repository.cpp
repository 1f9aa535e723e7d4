/*
 * Reads and writes the rows of the familias table for one company, whose id goes into each filter
 * and each row written. The stream converts its rows one at a time; the other calls are single
 * backend requests whose failures reach the caller.
 */
#include "shared/repositories/familia_repository.h"

namespace qx {

std::unique_ptr<Flujo<std::vector<Familia>>> FamiliaRepository::streamFamilias() {
    StreamSpec spec;
    spec.table = "familias";
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    spec.order = OrderBy{"orden", false, std::nullopt};
    // Naming ConversionFila picks the constructor of Flujo that works per row, so a change told
    // row by row converts only the families that entered.
    return std::make_unique<Flujo<std::vector<Familia>>>(
        backend_.stream(spec),
        Flujo<std::vector<Familia>>::ConversionFila(
            [](const Json &f) -> std::optional<Familia> { return Familia::fromRow(f); }));
}

QCoro::Task<std::vector<Familia>> FamiliaRepository::todas() {
    Query q = Query("familias").eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(q));
    co_return Familia::fromRows(filas);
}

QCoro::Task<void> FamiliaRepository::crear(Familia familia) {
    Json fila = familia.toRow(empresaId_);
    co_await backend_.insert("familias", std::move(fila));
}

QCoro::Task<void> FamiliaRepository::crear(std::vector<Familia> familias) {
    // With no families there is nothing to write, so no request is made.
    if (familias.empty()) co_return;
    Json filas = Json::array();
    for (const Familia &f : familias) filas.push_back(f.toRow(empresaId_));
    co_await backend_.insert("familias", std::move(filas));
}

QCoro::Task<void> FamiliaRepository::actualizar(Familia familia) {
    Json fila = familia.toRow(empresaId_);
    // Both conditions must match: an id belonging to another company changes no row.
    Query donde = Query("familias").eq("id", familia.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(fila));
}

QCoro::Task<void> FamiliaRepository::borrar(std::string familiaId) {
    Query donde = Query("familias").eq("id", familiaId).eq("empresa_id", empresaId_);
    co_await backend_.remove(std::move(donde));
}

}  // namespace qx

#pragma once
// Clients and suppliers of one company: the list (realtime), counts, lookups, creation
// (bringing a deleted client back by its tax number), updates and soft deletion.

#include "core/backend/backend.h"
#include "shared/models/cliente.h"
#include "shared/repositories/escritura_por_lotes.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class ClienteRepository {
public:
    ClienteRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The active clients ordered by name from A to Z (case and accents ignored); with
    // `soloProveedores` only suppliers; with a search text those whose name, trade name,
    // tax number, e-mail or telephone contain it (case ignored); without either, the
    // first 20 of that order.
    std::unique_ptr<Flujo<std::vector<Cliente>>> streamClientes(std::optional<std::string> busqueda,
                                                                bool soloProveedores);
    // The same filtering of one emitted list of rows.
    static std::vector<Cliente>
    filtrar(const Json &filas, const std::optional<std::string> &busqueda, bool soloProveedores);

    // (clientes, proveedores) among the active ones.
    QCoro::Task<std::pair<int, int>> contarActivos();
    QCoro::Task<std::optional<Cliente>> buscarPorId(std::string id);
    // Whether a client of the company, active or not, has this tax number (both in the
    // canonical form of Cliente::nifCanonico); `excluirId` does not count.
    QCoro::Task<bool> nifExiste(std::string nif,
                                std::optional<std::string> excluirId = std::nullopt);
    // Answers the id of the row that now holds the client: the reactivated row's own id
    // when a deleted client with the same tax number is brought back, else the new one.
    // Every write stores the tax number in its canonical form; every by-id read and
    // write is limited to the repository's company.
    QCoro::Task<std::string> crear(Cliente cliente);
    QCoro::Task<void> actualizar(Cliente cliente);
    // Many clients at once, as crear would write each (a deleted client with the same
    // tax number is brought back and overwritten), in batches; a client whose id or
    // tax number the company already has among its active clients is left as it is and
    // counted apart.
    QCoro::Task<ResultadoLote> importar(std::vector<Cliente> clientes, AvanceLote avance = {});
    QCoro::Task<void> desactivar(std::string id);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

#pragma once
// The company's published print stations (table impresoras_publicadas): a device that
// has the kitchen printer publishes itself, so that the other devices can address their
// bills to it. One row per company and device, replaced on every publish.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qx {

struct ImpresoraPublicada {
    std::string id;
    std::string dispositivoId;
    std::string nombreDispositivo = "?";
    std::optional<std::string> nombreImpresora;
    std::string tipoImpresora = "termica";

    // Every value in its text form; missing or null as the defaults above ("" for ids).
    static ImpresoraPublicada fromRow(const Json &fila);
    bool operator==(const ImpresoraPublicada &) const = default;
};

class ImpresorasPublicadasRepository {
public:
    ImpresorasPublicadasRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Newest publish first. Empty without a company.
    QCoro::Task<std::vector<ImpresoraPublicada>> listar();
    // Inserts or replaces this device's row; the printer name trimmed, none when blank.
    QCoro::Task<void> publicar(std::string dispositivoId, std::string nombreDispositivo,
                               std::optional<std::string> nombreImpresora,
                               std::string tipoImpresora);
    // Removes the company's station row `id`.
    QCoro::Task<void> eliminar(std::string id);
    // The device id of the company's most recently published station, or none (also on
    // failure).
    QCoro::Task<std::optional<std::string>> resolverDestino();

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

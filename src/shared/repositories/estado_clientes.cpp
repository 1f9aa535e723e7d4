/*
 * Keeps a client list in step with the signed-in company and the shared filters by replacing its
 * stream whenever one of them changes, and copies each state of that stream into its own property.
 * The counts are a separate single read that may outlive the object that asked for it.
 */
#include "shared/repositories/estado_clientes.h"

#include "core/util/tareas.h"

#include <QDebug>

namespace qx {

ClientesEnVivo::ClientesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId,
                               EstadoClientes &estadoClientes)
    : repositorios_(repositorios), empresaId_(empresaId), filtros_(estadoClientes) {
    subEmpresa_ = empresaId_.addNotifier([this] { abrir(false); });
    subBusqueda_ = filtros_.busqueda.addNotifier([this] { abrir(true); });
    subProveedores_ = filtros_.soloProveedores.addNotifier([this] { abrir(true); });
    abrir(false);
}

void ClientesEnVivo::abrir(bool mantener) {
    // The notifier goes first, since it watches a property inside the stream destroyed next.
    subFlujo_ = {};
    flujo_.reset();
    const std::string empresa = empresaId_.value();
    if (!mantener || empresa.empty()) estado = EstadoFlujo<std::vector<Cliente>>{};
    if (empresa.empty()) return;
    const std::string texto = filtros_.busqueda.value();
    std::optional<std::string> busqueda;
    if (!texto.empty()) busqueda = texto;
    flujo_ = repositorios_.clientes(empresa).streamClientes(std::move(busqueda),
                                                            filtros_.soloProveedores.value());
    subFlujo_ = flujo_->estado.addNotifier([this] { estado = flujo_->estado.value(); });
    // Covers a stream that already has its state before the notifier exists. While it still loads,
    // the previous list stays.
    if (!flujo_->estado.value().cargando) estado = flujo_->estado.value();
}

namespace {

QCoro::Task<void> contar(ClienteRepository repositorio, std::shared_ptr<bool> vivo,
                         QProperty<std::optional<std::pair<int, int>>> *destino) {
    try {
        const std::pair<int, int> cuentas = co_await repositorio.contarActivos();
        // The owner may be gone by the time the answer comes; destino is valid only while this
        // shared flag is true.
        if (*vivo) *destino = cuentas;
    } catch (const std::exception &e) {
        qWarning().noquote() << "[clientes] no se pudieron contar:" << e.what();
    }
}

}  // namespace

ConteoClientes::ConteoClientes(Repositorios &repositorios, const std::string &empresaId) {
    if (empresaId.empty()) return;
    sinEsperar(contar(repositorios.clientes(empresaId), vivo_, &valor));
}

ConteoClientes::~ConteoClientes() { *vivo_ = false; }

}  // namespace qx

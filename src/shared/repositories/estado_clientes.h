#pragma once
// The state the client searches share, and the live list and counts they show.
//
//   EstadoClientes   one for the whole program: the search text every client search
//                    writes as it is typed, and the suppliers-only flag of the list's
//                    tabs. Each search resets both when it opens (restablecer).
//   ClientesEnVivo   the company's active clients narrowed by those two, following the
//                    backend; made again when the company, the text or the flag
//                    changes (a new text or flag keeps the last list shown until the
//                    new one arrives). Loading while no company is signed in.
//   ConteoClientes   (clients, suppliers) among the active records, read once when made.

#include "shared/repositories/flujo.h"
#include "shared/repositories/repositorios.h"

#include <QProperty>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

class EstadoClientes {
public:
    QProperty<std::string> busqueda;
    QProperty<bool> soloProveedores{false};

    // Empty text and every record, as a search that opens shows them.
    void restablecer() {
        busqueda = std::string();
        soloProveedores = false;
    }
};

class ClientesEnVivo {
public:
    ClientesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId,
                   EstadoClientes &estadoClientes);
    ClientesEnVivo(const ClientesEnVivo &) = delete;
    ClientesEnVivo &operator=(const ClientesEnVivo &) = delete;

    QProperty<EstadoFlujo<std::vector<Cliente>>> estado;

private:
    void abrir(bool mantener);

    Repositorios &repositorios_;
    QProperty<std::string> &empresaId_;
    EstadoClientes &filtros_;
    QPropertyNotifier subEmpresa_, subBusqueda_, subProveedores_;
    std::unique_ptr<Flujo<std::vector<Cliente>>> flujo_;
    QPropertyNotifier subFlujo_;  // after flujo_: goes before the property it watches
};

class ConteoClientes {
public:
    // Starts the read for the company `empresaId` holds now; with no company it stays
    // without value.
    ConteoClientes(Repositorios &repositorios, const std::string &empresaId);
    ~ConteoClientes();
    ConteoClientes(const ConteoClientes &) = delete;
    ConteoClientes &operator=(const ConteoClientes &) = delete;

    // None while loading or after a failure.
    QProperty<std::optional<std::pair<int, int>>> valor;

private:
    std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};

}  // namespace qx

#pragma once
// The live lists of the workshop: all the company's repairs, or all its orders and
// appointments, newest entry first, following every device's writes. Loading while no
// company is signed in; a change of company starts over. A screen refreshes one by
// making it again.

#include "shared/repositories/flujo_empresa.h"
#include "shared/repositories/repositorios.h"

#include <string>
#include <vector>

namespace qx {

class ReparacionesEnVivo : public FlujoEmpresa<std::vector<Reparacion>> {
public:
    ReparacionesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
        : FlujoEmpresa(empresaId, [&repositorios](const std::string &empresa) {
              return repositorios.taller(empresa).streamReparaciones();
          }) {}
};

class PedidosCitasEnVivo : public FlujoEmpresa<std::vector<PedidoCita>> {
public:
    PedidosCitasEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
        : FlujoEmpresa(empresaId, [&repositorios](const std::string &empresa) {
              return repositorios.taller(empresa).streamPedidosCitas();
          }) {}
};

}  // namespace qx

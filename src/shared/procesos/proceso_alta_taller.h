#pragma once
// Saving a new workshop record from its sheet. The record's id is made when the sheet
// opens; the first save takes the number and inserts the row. Once an insert has
// answered, saving again returns the stored record and writes nothing: a later step
// that fails (the confirmation to the client) is reported, never repeated as a second
// record. A save whose answer was lost is repeated with the same id and number.

#include "shared/repositories/taller_repository.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

class ProcesoAltaTaller {
public:
    explicit ProcesoAltaTaller(TallerRepository repositorio);

    const std::string &id() const { return id_; }
    bool guardado() const { return reparacion_.has_value() || pedido_.has_value(); }

    // The borrador's id is replaced by this process's id.
    QCoro::Task<Reparacion> guardarReparacion(BorradorReparacion borrador);
    QCoro::Task<PedidoCita> guardarPedidoCita(BorradorPedidoCita borrador);

private:
    TallerRepository repositorio_;
    std::string id_;
    std::optional<Reparacion> reparacion_;
    std::optional<PedidoCita> pedido_;
};

}  // namespace qx

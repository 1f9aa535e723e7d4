#pragma once
// The company's till totals as a charge raises them (incrementar_caja), and the VAT of
// the tickets a shift counted.

#include "core/backend/backend.h"
#include "shared/models/cierre_caja.h"
#include "shared/models/desglose_iva.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

class CajaRepository {
public:
    CajaRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Adds a charged sale to the company's till totals. With the ticket's id the sale is
    // added once however often this is called for it (a call whose answer was lost can
    // be repeated).
    QCoro::Task<void> sumarVenta(double total, std::string metodo,
                                 std::optional<std::string> ticketId = std::nullopt);

    // The VAT per rate of the tickets added to the till while shift `cajaId` was open,
    // refunds netted: the sum of each ticket's own breakdown (DesgloseIva::anadir).
    QCoro::Task<DesgloseIva> desgloseIvaDelTurno(std::string cajaId);

    // The refunds added to the till while shift `cajaId` was open, per method, in the
    // order their methods first appear.
    QCoro::Task<std::vector<DevolucionesMetodo>> devolucionesDelTurno(std::string cajaId);

    // `cierre` with the VAT and the refunds per method of its shift (desgloseIvaDelTurno,
    // devolucionesDelTurno) for the printout; without them when it names no shift or they
    // cannot be read (logged): the Z still prints.
    QCoro::Task<CierreCaja> conDesgloseIva(CierreCaja cierre);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

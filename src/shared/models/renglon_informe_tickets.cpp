#include "shared/models/renglon_informe_tickets.h"

namespace qx {

RenglonInformeTickets RenglonInformeTickets::de(const Ticket &t) {
    return {t.numero, t.fechaHora, t.metodoPago, t.estado, int(t.lineas.size()), t.total};
}

}  // namespace qx

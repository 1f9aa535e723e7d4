/*
 * Makes one line of the tickets report, either from a whole Ticket, whose lines it counts, or from
 * a narrow row that brings the count in num_lineas.
 */
#include "shared/models/renglon_informe_tickets.h"

#include "core/util/json_lectura.h"

namespace qx {

RenglonInformeTickets RenglonInformeTickets::de(const Ticket &t) {
    return {t.numero, t.fechaHora, t.metodoPago, t.estado, int(t.lineas.size()), t.total};
}

RenglonInformeTickets RenglonInformeTickets::deFila(const Json &fila) {
    if (!fila.is_object()) throw ErrorTipo("", "Se esperaba una fila de tickets");
    RenglonInformeTickets r;
    r.numero = leerTexto(fila, "numero", "");
    // Without a date, fechaHora stays an invalid QDateTime.
    if (auto fecha = leerFechaLocal(fila, "fecha_hora")) r.fechaHora = *fecha;
    r.metodoPago = leerTexto(fila, "metodo_pago", "efectivo");
    r.estado = leerEstado(fila, "estado", EstadoTicket::cobrado);
    r.lineas = int(leerEntero(fila, "num_lineas", 0));
    r.total = leerReal(fila, "total", 0);
    return r;
}

}  // namespace qx

#pragma once
// What the public tracking page learns about a workshop record: nothing until the
// customer's phone matches, then the record's public view (a repair, or an order or
// appointment), read with the records' own row readers; and the answer to accepting a
// repair's budget, with the state the record really has afterwards.

#include "core/util/json.h"
#include "shared/models/taller.h"

#include <optional>
#include <string>

namespace qx {

struct VistaSeguimiento {
    bool verificado = false;
    // Without `verificado`: the seconds the link stays locked after too many wrong
    // phones (0: not locked).
    long long bloqueadoSegundos = 0;
    // With `verificado`, exactly one of the two: the fields the procedure hands out,
    // everything else empty.
    std::optional<Reparacion> reparacion;
    std::optional<PedidoCita> pedido;

    // A value of the wrong kind raises ErrorTipo, as the record readers do.
    static VistaSeguimiento fromRow(const Json &respuesta);
};

struct ResultadoAceptacion {
    bool verificado = false;
    bool cambiado = false;  // the repair went from pendienteAceptacion to presupuestoAceptado
    std::optional<std::string> estado;  // the state stored now (with `verificado`)

    static ResultadoAceptacion fromRow(const Json &respuesta);
};

}  // namespace qx

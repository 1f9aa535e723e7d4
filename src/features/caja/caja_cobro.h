#pragma once
// What a sale needs of the till: whether it is open, its shift id and its operator.
// Any device may charge, not only the one that opened the till, so these come from
// the company's till row (the session's till stream, or the row itself when the
// stream has no value yet), never from the local copy the opening device keeps.

#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace qx {

struct CajaCobro {
    bool abierta = false;
    std::optional<std::string> cajaId;  // the shift id (cajas.caja_session_id)
    std::optional<std::string> operadorUid;
    std::optional<std::string> operadorNombre;

    bool operator==(const CajaCobro &) const = default;
};

// The till of the signed-in company as its row says now; a closed till without a
// company. A failed read of the row reaches the caller.
QCoro::Task<CajaCobro> cajaParaCobro(ContextoApp &app);

}  // namespace qx

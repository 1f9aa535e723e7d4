#pragma once
// The check behind a PIN pad that asks for an employee's PIN: through the company's
// EmpleadoRepository (the hosted backend checks it on the server, the embedded one on
// the device), counted in the session's attempt limit under the employee's key, the same
// one the time clock uses. Its texts say why a PIN was refused: a wrong PIN, too many
// tries (with the wait), or a check that could not be made (no answer from the server),
// which costs no try.

#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"
#include "shared/widgets/pin_entry_widget.h"

#include <QString>

#include <functional>
#include <vector>

namespace qx {

struct VerificacionPinPad {
    VerificarPin verificar;
    std::function<QString()> mensajeError;  // the text after the last refusal
};

// "No se pudo comprobar el PIN. Revisa la conexión e inténtalo de nuevo."
QString textoPinSinComprobar();

// The check of `empleado`'s PIN.
VerificacionPinPad verificacionPinEmpleado(ContextoApp &app, QXUser empleado);

// A check that accepts the PIN of any of `empleados` or, with `admitirAdmin`, the
// administrator PIN. It counts no attempts: a pad taking PINs of several lengths checks
// the shorter ones on the way to the longest.
VerificacionPinPad verificacionPinDeAlguno(ContextoApp &app, std::vector<QXUser> empleados,
                                           bool admitirAdmin);

}  // namespace qx

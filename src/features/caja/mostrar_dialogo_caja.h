#pragma once
// The till dialog: opening and closing the company's till, after an administrator or
// manager has identified with their PIN. Neither call waits for the dialog.
//
// The dialog (object name "dialogoCaja") goes through named steps; its property "paso"
// holds the step shown (as int(PasoCaja)). It writes through the till service
// (CajaService): the opening is refused on a till that is already open, and the
// closing records the shift that is open from the till row as it stands, once however
// many devices try.

#include "sesion/contexto_app.h"
#include "shared/models/caja_state.h"

#include <QWidget>

namespace qx {

enum class PasoCaja {
    Cargando,     // waiting for the employee list
    Empleados,    // the administrators and managers with a PIN
    Pin,          // the chosen one's PIN pad
    Formulario,   // the opening form, or the closing summary
    SinUsuarios,  // nobody may act (or the list could not be read)
};

// Shows the dialog in opening mode over `contexto`.
void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app);
// Shows the dialog in closing mode for the till as the caller last knew it.
void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja);

}  // namespace qx

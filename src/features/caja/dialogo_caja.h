#pragma once
// The till dialog: opening and closing the company's till, after an administrator or
// manager has identified with their PIN. Neither call waits for the dialog.

#include "core/providers/caja_state.h"
#include "core/providers/contexto_app.h"

#include <QWidget>

namespace qx {

// Shows the dialog in opening mode over `contexto`.
void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app);
// Shows the dialog in closing mode for the till as the caller last knew it.
void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja);

}  // namespace qx

#pragma once
// The till dialog: opening and closing the company's till, after an administrator or
// manager has identified with their PIN. Neither call waits for the dialog.
//
// The dialog (object name "dialogoCaja", property "paso": 0 loading, 1 employee list,
// 2 PIN, 3 opening form or closing summary, -1 nobody may act) writes through the
// backend's till procedures: abrir_caja opens only a closed till, and cerrar_caja
// records the closing of the shift that is open from the till row as it stands and
// resets the till in one step, so a shift is closed once however many devices try.

#include "app/sesion/caja_state.h"
#include "app/sesion/contexto_app.h"

#include <QString>
#include <QWidget>

namespace qx {

// Shows the dialog in opening mode over `contexto`.
void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app);
// Shows the dialog in closing mode for the till as the caller last knew it.
void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja);

// Where the principal device keeps its till journal (empty: the documents folder).
void establecerCarpetaDiarioCaja(const QString &carpeta);

}  // namespace qx

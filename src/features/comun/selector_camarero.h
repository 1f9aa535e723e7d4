#pragma once
// "¿Quién eres?": the one waiter picker of the counter and the waiter screens. It lists
// the company's active employees who serve (not the clock-in-only accounts) as cards with
// their initial, first name and role, following the list as it loads and changes. One
// with a PIN asks for it on a pad over the list, at the length of their own PIN (4 to 6;
// 4 when they have none); cancelling the pad goes back to the list. A button under the
// list closes the picker without choosing, keeping who was chosen before.

#include "sesion/verificacion_pin.h"
#include "shared/models/qx_user.h"

#include <QDialog>
#include <QString>

#include <functional>

class QStackedWidget;

namespace qx {

// What tells the two screens' pickers apart: the names tests and styles find them by
// and the caption of the button that closes without choosing.
struct TextosSelectorCamarero {
    QString nombreDialogo;
    QString textoSinElegir;
    QString nombreSinElegir;
};

// Opens the picker over `contexto`'s window; `alElegir` gets the employee chosen (after
// their PIN when they have one, checked through the company's employees repository).
// The dialog deletes itself on closing.
QDialog *mostrarSelectorCamarero(QWidget *contexto, ContextoApp &app, TextosSelectorCamarero textos,
                                 std::function<void(QXUser)> alElegir);

// The first word of an employee's name.
QString primerNombre(const QXUser &u);

// The PIN pad ("pinCamarero") for `u` over `pila`'s list (page 0), checking with
// `verificacion`: a right PIN calls `alAcertar`; cancelling goes back to the list and
// drops the pad. `ancho` > 0 fixes its width.
void mostrarPinEmpleado(QStackedWidget *pila, const QXUser &u, VerificacionPinPad verificacion,
                        std::function<void()> alAcertar, int ancho = 0);

}  // namespace qx

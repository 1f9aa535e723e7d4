#pragma once
// The pick-up time picker of the new-order forms (their phone keypad is TecladoTelefono,
// features/mesas/teclado_telefono.h).
//
// The picker sets an hour and minutes with arrow buttons and four quick-minute chips
// (:00 :15 :30 :45). Object names: the dialog "selectorHora"; "horaArriba", "horaAbajo",
// "minutosArriba", "minutosAbajo"; the value boxes "valorHora" and "valorMinutos"; the chips
// "chip_00" … "chip_45" (property "resaltado"); "botonConfirmar", "botonCancelar".

#include <QCoro/QCoroTask>
#include <QTime>
#include <QWidget>

#include <optional>

namespace qx {

// Opens the picker over `contexto` starting from `inicial` and waits for it: the time shown
// on "Confirmar"; none on "Cancelar", a click outside, or when `contexto` goes away.
QCoro::Task<std::optional<QTime>> elegirHoraRecogida(QWidget *contexto, QTime inicial);

}  // namespace qx

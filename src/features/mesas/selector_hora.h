#pragma once
// The pick-up time picker and the phone keypad of the new-order forms.
//
// The picker sets an hour and minutes with arrow buttons and four quick-minute chips
// (:00 :15 :30 :45). Object names: the dialog "selectorHora"; "horaArriba", "horaAbajo",
// "minutosArriba", "minutosAbajo"; the value boxes "valorHora" and "valorMinutos"; the chips
// "chip_00" … "chip_45" (property "resaltado"); "botonConfirmar", "botonCancelar".
//
// The keypad: "1" "2" "3" / "4" "5" "6" / "7" "8" "9" / "+" "0" "⌫", keys named
// "tecla_0" … "tecla_9", "tecla_mas" and "tecla_borrar". It keeps no text and reads no
// physical keys; its owner keeps the phone and its limit.

#include <QCoro/QCoroTask>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace qx {

// Opens the picker over `contexto` starting from `inicial` and waits for it: the time shown
// on "Confirmar"; none on "Cancelar", a click outside, or when `contexto` goes away.
QCoro::Task<std::optional<QTime>> elegirHoraRecogida(QWidget *contexto, QTime inicial);

class TecladoTelefono : public QWidget {
    Q_OBJECT
public:
    using OnTecla = std::function<void(const QString &)>;
    using OnBorrar = std::function<void()>;

    TecladoTelefono(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent = nullptr);
};

}  // namespace qx

#pragma once
// The phone keypad of the new-order forms: "1" "2" "3" / "4" "5" "6" / "7" "8" "9" /
// "+" "0" "⌫", keys named "tecla_0" … "tecla_9", "tecla_mas" and "tecla_borrar". It keeps
// no text and reads no physical keys; its owner keeps the phone and its limit.

#include <QString>
#include <QWidget>

#include <functional>

namespace qx {

class TecladoTelefono : public QWidget {
    Q_OBJECT
public:
    using OnTecla = std::function<void(const QString &)>;
    using OnBorrar = std::function<void()>;

    TecladoTelefono(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent = nullptr);
};

}  // namespace qx

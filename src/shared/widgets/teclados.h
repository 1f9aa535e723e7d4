#pragma once
// The two on-screen keypads of three columns: TecladoPin for PINs and TecladoNumerico
// for amounts (with a decimal comma key). They only report keys; whoever owns them
// keeps the typed text and its limits.
//
// Both also take the physical keyboard while they have the focus (they take it when
// first shown and whenever the user clicks the keypad outside its keys): the digits of
// the main row and of the numeric keypad, Backspace and Delete, and on TecladoNumerico
// the comma, the full stop and the numeric keypad's decimal key, all reported as ",".
// Presses and automatic repeats act; releases do nothing. Keys a keypad does not use
// are passed on to the screen around it.
//
// Children have object names for tests and screens: "tecla_0" … "tecla_9",
// "tecla_coma", "tecla_borrar" and, on TecladoPin, the empty place "hueco".

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;

namespace qx {

// The digit a physical key stands for ("0" … "9"), main row or numeric keypad, or none.
std::optional<QString> digitoDeTecla(const QKeyEvent &evento);

class TecladoBase : public QWidget {
    Q_OBJECT
public:
    using OnTecla = std::function<void(const QString &)>;
    using OnBorrar = std::function<void()>;

    static constexpr int altoTecla = 56;
    static constexpr int separacion = 8;

protected:
    TecladoBase(bool conComa, OnTecla onTecla, OnBorrar onBorrar, QWidget *parent);

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tecla(const QString &texto);
    void borrar();

    bool conComa_;
    bool mostrado_ = false;
    OnTecla onTecla_;
    OnBorrar onBorrar_;
};

// 7 8 9 / 4 5 6 / 1 2 3 / (empty) 0 ⌫
class TecladoPin : public TecladoBase {
    Q_OBJECT
public:
    TecladoPin(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent = nullptr);
};

// 7 8 9 / 4 5 6 / 1 2 3 / , 0 ⌫
class TecladoNumerico : public TecladoBase {
    Q_OBJECT
public:
    TecladoNumerico(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent = nullptr);
};

}  // namespace qx

#pragma once
// The first use of the options on a company without an administrator PIN: the
// administrator chooses one (4 to 6 digits, typed twice) before going in. There is no
// shared default PIN: until this dialog stores one, nobody but an administrator
// reaches the options.

#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class DialogPinAdmin : public DialogRedondeado {
    Q_OBJECT
public:
    explicit DialogPinAdmin(QWidget *parent);

    QLineEdit *campoPin() const { return pin_; }
    QLineEdit *campoRepetir() const { return repetir_; }
    QPushButton *botonGuardar() const { return guardar_; }
    QLabel *etiquetaError() const { return error_; }
    // The PIN typed twice, once the dialog was accepted.
    std::optional<QString> pin() const { return resultado_; }

    // The error of a pair of entries ("" when they make a PIN).
    static QString comprobar(const QString &pin, const QString &repetido);

private:
    void intentar();

    QLineEdit *pin_;
    QLineEdit *repetir_;
    QLabel *error_;
    QPushButton *guardar_;
    std::optional<QString> resultado_;
};

// Shows the dialog over `contexto`'s window: the chosen PIN, or none when cancelled.
QCoro::Task<std::optional<QString>> pedirNuevoPinAdmin(QWidget *contexto);

}  // namespace qx

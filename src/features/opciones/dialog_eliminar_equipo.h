#pragma once
// The confirmation of a device's deletion; the deletion runs inside it, so a failure is
// shown where it was asked for and the buttons come back.

#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace qx {

class DialogEliminarEquipo final : public DialogRedondeado {
public:
    using Eliminar = std::function<QCoro::Task<void>()>;
    DialogEliminarEquipo(const QString &nombre, Eliminar eliminar, QWidget *parent);

private:
    QCoro::Task<void> ejecutar();

    Eliminar eliminar_;
    QLabel *error_;
    QPushButton *cancelar_;
    QPushButton *eliminarBtn_;
};

}  // namespace qx

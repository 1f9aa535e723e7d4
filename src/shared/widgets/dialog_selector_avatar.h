#pragma once
// "Elige un avatar": the ten presets of the employee avatar in rows, 300 wide, 10 between
// tiles and rows; a tap on one chooses it, "Quitar avatar" (only with one chosen) clears
// it. Either closes the dialog.

#include "shared/widgets/dialog_redondeado.h"

#include <QString>

#include <functional>
#include <optional>

namespace qx {

class DialogSelectorAvatar : public DialogRedondeado {
public:
    DialogSelectorAvatar(QWidget *parent, const std::optional<QString> &seleccionado,
                         std::function<void(const QString &)> onSeleccionar,
                         std::function<void()> onQuitar);
};

}  // namespace qx

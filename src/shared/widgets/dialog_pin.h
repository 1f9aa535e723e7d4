#pragma once
// The dialog around the PIN pad (showPinDialog opens it). Escape works like "Cancelar": not
// while the pad is busy.

#include "shared/widgets/dialog_redondeado.h"

#include <QPointer>

namespace qx {

class PinEntryWidget;

class DialogPin : public DialogRedondeado {
public:
    explicit DialogPin(QWidget *parent);
    QPointer<PinEntryWidget> pad;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

}  // namespace qx

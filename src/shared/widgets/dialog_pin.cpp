/*
 * Swallows the cancel key while the PIN pad is busy; any other key press, or one with no pad set,
 * reaches the base dialog.
 */
#include "shared/widgets/dialog_pin.h"

#include "shared/widgets/pin_entry_widget.h"

#include <QKeyEvent>

namespace qx {

DialogPin::DialogPin(QWidget *parent) : DialogRedondeado(parent, 20, false) {
    setObjectName(QStringLiteral("dialogoPin"));
}

void DialogPin::keyPressEvent(QKeyEvent *event) {
    if (event->matches(QKeySequence::Cancel) && pad && pad->ocupado()) {
        event->accept();
        return;
    }
    DialogRedondeado::keyPressEvent(event);
}

}  // namespace qx

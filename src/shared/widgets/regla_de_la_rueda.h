#pragma once
// The mouse wheel never changes a chosen value: over a combo, a spin box (dates and times
// included), a calendar or a slider, focused or not, it scrolls the page that holds the
// control, and where nothing scrolls (a dialog) it does nothing. Only a list the control
// itself opened (a combo's drop-down, a date's calendar pop-up) takes the wheel, to move
// through it. Installed once on the application; every window and dialog follows it.

#include <QObject>

class QWidget;

namespace qx {

class ReglaDeLaRueda : public QObject {
    Q_OBJECT
public:
    explicit ReglaDeLaRueda(QObject *parent = nullptr) : QObject(parent) {}

    // Installs the one filter on the running application (again: nothing more).
    static void instalar();

    // The control (combo, spin box, calendar, slider) that holds `w` or is `w`, or null.
    static QWidget *controlDe(QWidget *w);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

}  // namespace qx

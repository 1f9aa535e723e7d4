#pragma once
// The mouse wheel over a combo, a spin box or a slider changes its value only when that
// control has the focus (a tap or Tab gave it): inside a scrolling page the wheel scrolls
// the page instead, and elsewhere (a dialog with nothing to scroll) it does nothing, so
// that a wheel passing over a setting never changes it. Installed once on
// the application; every window and dialog of the program follows it.

#include <QObject>

class QWidget;

namespace qx {

class RuedaConFoco : public QObject {
    Q_OBJECT
public:
    explicit RuedaConFoco(QObject *parent = nullptr) : QObject(parent) {}

    // Installs the one filter on the running application (again: nothing more).
    static void instalar();

    // The control (combo, spin box, slider) that holds `w` or is `w`, or null.
    static QWidget *controlDe(QWidget *w);

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
};

}  // namespace qx

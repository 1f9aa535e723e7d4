#pragma once
// The dialog a screen opened, as a test finds it: a visible dialog of type `T`, by its
// object name when one is given, among the top-level windows and then among the children
// of `dentro` (a dialog opened from a popup is drawn inside the window); null when none
// is open.

#include <QAnyStringView>
#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace qxtest {

template <typename T = QDialog>
T *dialogoAbierto(QAnyStringView nombre = {}, const QWidget *dentro = nullptr) {
    auto buscado = [&](QWidget *w) -> T * {
        if (!w->isVisible()) return nullptr;
        if (!nombre.isEmpty() && QAnyStringView::compare(w->objectName(), nombre) != 0)
            return nullptr;
        return qobject_cast<T *>(w);
    };
    for (QWidget *w : QApplication::topLevelWidgets())
        if (T *d = buscado(w)) return d;
    if (dentro)
        for (T *w : dentro->findChildren<T *>())
            if (T *d = buscado(w)) return d;
    return nullptr;
}

}  // namespace qxtest

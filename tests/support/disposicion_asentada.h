#pragma once
// The one wait before a test reads a window's geometry (the gallery's checks of texts and
// contrast, a flow that measures where things stand): every layout of the windows shown
// applied at their present size, and no layout request left. A widget added, shown or
// given new text posts a layout request and keeps its old (or its default) geometry until
// the request is handled; a check that runs before then measures sizes that do not exist
// yet (a field 9 pixels short of nothing). Nothing here waits for time.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QWidget>

namespace qxtest {

namespace disposicion {

// Lays out now whatever layout under `raiz` was invalidated since it last ran (its
// request still posted). Whether there was any.
inline bool aplicarPendientes(QWidget *raiz) {
    bool habia = false;
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    for (QWidget *w : std::as_const(todos)) {
        if (!w->isVisible()) continue;
        // activate() lays out a layout that is not up to date and says whether it did.
        if (QLayout *l = w->layout(); l && l->isEnabled() && l->activate()) habia = true;
    }
    return habia;
}

}  // namespace disposicion

// Handles the posted layout requests and events until a round finds every layout of
// `ventana`'s window (of every window shown, without one) applied and nothing pending.
// Whether that came within `rondas` rounds (a layout that invalidates itself each time
// it runs never settles).
inline bool esperarDisposicion(QWidget *ventana = nullptr, int rondas = 200) {
    for (int i = 0; i < rondas; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        bool pendiente = false;
        const QWidgetList ventanas =
            ventana ? QWidgetList{ventana->window()} : QApplication::topLevelWidgets();
        for (QWidget *w : ventanas)
            if (w->isVisible() && disposicion::aplicarPendientes(w)) pendiente = true;
        if (!pendiente) return true;
    }
    return false;
}

}  // namespace qxtest

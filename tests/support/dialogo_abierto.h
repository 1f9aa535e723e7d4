#pragma once
// The dialog a screen opened, as a test finds it: a visible dialog of type `T`, by its
// object name when one is given, among the top-level windows and then among the children
// of `dentro` (a dialog opened from a popup is drawn inside the window); null when none
// is open. And the sweep a test's clean-up makes of the dialogs it left open.

#include <QAbstractButton>
#include <QAnyStringView>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace qxtest {

template <typename T = QDialog> T *siAbierto(QWidget *w, QAnyStringView nombre) {
    if (!w->isVisible()) return nullptr;
    if (!nombre.isEmpty() && QAnyStringView::compare(w->objectName(), nombre) != 0) return nullptr;
    return qobject_cast<T *>(w);
}

// The same among the children of `dentro` alone: the dialog over that window where
// several windows (two devices) each show their own.
template <typename T = QDialog>
T *dialogoAbiertoEn(const QWidget &dentro, QAnyStringView nombre = {}) {
    for (T *w : dentro.findChildren<T *>())
        if (T *d = siAbierto<T>(w, nombre)) return d;
    return nullptr;
}

template <typename T = QDialog>
T *dialogoAbierto(QAnyStringView nombre = {}, const QWidget *dentro = nullptr) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (T *d = siAbierto<T>(w, nombre)) return d;
    return dentro ? dialogoAbiertoEn<T>(*dentro, nombre) : nullptr;
}

// Answers «Descartar» to the question «Cambios sin guardar» when a way out asked it (the
// gallery moves on from pages it filled in for their pictures); whether it was open.
inline bool descartarCambios() {
    QDialog *d = dialogoAbierto("dialogoCambiosSinGuardar");
    auto *b = d ? d->findChild<QAbstractButton *>(QStringLiteral("descartarCambios")) : nullptr;
    if (b) b->click();
    return b != nullptr;
}

// Closes every visible top-level dialog, as its window button would.
inline void cerrarDialogos() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w) && w->isVisible()) w->close();
}

// Deletes every top-level dialog, shown or hidden; guarded, as a dialog owned by another
// goes with it.
inline void borrarDialogos() {
    QList<QPointer<QWidget>> dialogos;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w)) dialogos << w;
    for (const QPointer<QWidget> &w : dialogos) delete w.data();
}

}  // namespace qxtest

#pragma once
// The notices (snack bars) a screen showed, as a test reads them: the texts of the bars
// over a window, or over every top-level window.

#include "shared/widgets/qx_snack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace qxtest {

// The non-empty label texts of the bars shown over `ventana` (every top-level window
// when none is given), in order; with `conAcciones`, each bar's action button's text
// after its message.
inline QStringList textosAvisos(const QWidget *ventana = nullptr, bool conAcciones = false) {
    QList<const QWidget *> ventanas;
    if (ventana)
        ventanas << ventana;
    else
        for (const QWidget *w : QApplication::topLevelWidgets()) ventanas << w;
    QStringList r;
    for (const QWidget *v : ventanas)
        for (QWidget *b : v->findChildren<QWidget *>(QLatin1String(qx::snack::nombreBarra))) {
            if (b->isHidden()) continue;
            for (QWidget *w : b->findChildren<QWidget *>()) {
                if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty())
                    r << l->text();
                else if (auto *a = qobject_cast<QAbstractButton *>(w); conAcciones && a)
                    r << a->text();
            }
        }
    return r;
}

// The first notice's text over `ventana` (or any window); empty when none is shown.
inline QString textoAviso(const QWidget *ventana = nullptr) {
    const QStringList t = textosAvisos(ventana);
    return t.isEmpty() ? QString() : t.first();
}

}  // namespace qxtest

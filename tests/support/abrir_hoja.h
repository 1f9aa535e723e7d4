#pragma once
// Opens a sheet or dialog of the gallery's registry (support/hojas_galeria.h) in the
// program as QuexalApp composes it, by the taps a person makes from its page.

#include "app/quexal_app.h"
#include "support/dialogo_abierto.h"
#include "support/hojas_galeria.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

namespace qxtest {

namespace hojas {

// The last visible widget reached by `camino` from `raiz`, or null.
inline QWidget *bajar(QWidget *raiz, const QStringList &camino) {
    QWidget *dentro = raiz;
    for (const QString &nombre : camino) {
        const bool prefijo = nombre.endsWith(QLatin1Char('*'));
        const QString base = prefijo ? nombre.chopped(1) : nombre;
        QWidget *siguiente = nullptr;
        for (QWidget *w : dentro->findChildren<QWidget *>())
            if (w->isVisible() &&
                (prefijo ? w->objectName().startsWith(base) : w->objectName() == base))
                siguiente = w;
        if (!(dentro = siguiente)) return nullptr;
    }
    return dentro->isEnabled() ? dentro : nullptr;
}

// Where a tap of `camino` lands: in the page, else in a dialog shown over it.
inline QWidget *buscar(QWidget *pagina, const QStringList &camino) {
    if (QWidget *w = bajar(pagina, camino)) return w;
    for (QWidget *d : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(d) && d->isVisible())
            if (QWidget *w = bajar(d, camino)) return w;
    return nullptr;
}

// A tap on `w`: a button is clicked, any other widget pressed at its centre.
inline void tocar(QWidget *w) {
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

}  // namespace hojas

// Opens `hoja` from the page the router shows (its route already shown): the dialog, or
// null when a widget to tap or the dialog did not show.
inline QDialog *abrirHoja(qx::QuexalApp &app, const HojaGaleria &hoja) {
    for (const QStringList &camino : hoja.toques) {
        QWidget *w = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (w = hojas::buscar(app.router().paginaActual(), camino)) != nullptr; },
                10000))
            return nullptr;
        hojas::tocar(w);
    }
    QDialog *d = nullptr;
    (void)QTest::qWaitFor([&] { return (d = dialogoAbierto(hoja.nombre)) != nullptr; }, 10000);
    return d;
}

// The registry's entry named `nombre`, opened over its page.
inline QDialog *abrirHoja(qx::QuexalApp &app, const QString &nombre) {
    for (const HojaGaleria &h : hojasGaleria()) {
        if (h.nombre != nombre) continue;
        if (app.router().ubicacion() != h.ruta) app.router().go(h.ruta);
        return abrirHoja(app, h);
    }
    return nullptr;
}

}  // namespace qxtest

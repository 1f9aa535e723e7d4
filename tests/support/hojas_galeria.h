#pragma once
// The gallery's registry of the sheets and dialogs in which something is typed: each is
// opened as a person opens it, from a page of the router by its buttons. The gallery takes
// its pictures of them through it, and the guard of typed work (test_guarda_cambios)
// leaves every one of them by each of its ways out: a sheet added here is covered there.

#include "app/quexal_app.h"
#include "support/dialogo_abierto.h"

#include <QAbstractButton>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTest>

#include <vector>

namespace qxtest {

struct HojaGaleria {
    QString nombre;  // the dialog's object name
    QString ruta;    // the page it is opened from
    // The widgets to go through, by object name, down to the button that opens it.
    QStringList botones;
};

inline const std::vector<HojaGaleria> &hojasGaleria() {
    static const std::vector<HojaGaleria> hojas{
        {QStringLiteral("nuevaReparacionSheet"),
         QStringLiteral("/taller"),
         {QStringLiteral("panelReparaciones"), QStringLiteral("botonNuevo")}},
        {QStringLiteral("nuevoPedidoCitaSheet"),
         QStringLiteral("/taller"),
         {QStringLiteral("panelPedidos"), QStringLiteral("botonNuevo")}},
        {QStringLiteral("selectorClienteSheet"),
         QStringLiteral("/documento/nuevo/factura"),
         {QStringLiteral("seleccionarCliente")}},
        {QStringLiteral("DialogoProducto"),
         QStringLiteral("/productos/catalogo"),
         {QStringLiteral("botonNuevoProducto")}},
    };
    return hojas;
}

// Opens `hoja` from the page the router shows (its route already shown): the dialog, or
// null when a button or the dialog did not show.
inline QDialog *abrirHoja(qx::QuexalApp &app, const HojaGaleria &hoja) {
    QWidget *dentro = nullptr;
    const bool visto = QTest::qWaitFor(
        [&] {
            dentro = app.router().paginaActual();
            for (const QString &nombre : hoja.botones) {
                QWidget *siguiente = nullptr;
                for (QWidget *w : dentro->findChildren<QWidget *>(nombre))
                    if (w->isVisible()) siguiente = w;
                if (!(dentro = siguiente)) return false;
            }
            return qobject_cast<QAbstractButton *>(dentro) && dentro->isEnabled();
        },
        10000);
    if (!visto) return nullptr;
    static_cast<QAbstractButton *>(dentro)->click();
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

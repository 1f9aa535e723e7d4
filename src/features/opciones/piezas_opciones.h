#pragma once
// Building blocks shared by the device and printer settings pages: the top bar with its back
// button, a card frame, a small coloured badge, and the check that only an
// administrator changes devices and print stations.

#include "sesion/contexto_app.h"

#include <QColor>
#include <QFrame>
#include <QString>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qx {
class DialogRedondeado;
}

namespace qx::opciones {

// The screens' top bar (back button, title, optional subtitle) followed by a thin
// divider, added to `caja`. The back button goes back through the router, to "/opciones"
// when there is no page below. Returns the back button.
QAbstractButton *barraSuperior(QVBoxLayout *caja, ContextoApp &app, const QString &titulo,
                               const QString &subtitulo = {});

// A card: the theme's card frame with a vertical layout.
QFrame *tarjeta(QWidget *padre, QVBoxLayout **caja);

QFrame *divisor(QWidget *padre);

// A box on a light tint of the theme's accent with an "i" sign and `texto` beside it;
// `nombre` is its object name.
QWidget *cajaInformacion(const QString &texto, const QString &nombre, QWidget *padre);

// A settings form put in `scroll`: `contenido` centred, at most 720 px wide so that it
// stays readable on wide windows.
void centrarFormulario(QScrollArea *scroll, QWidget *contenido);

// The confirmation of a deletion over `padre`'s window: `titulo`, `texto`, «Cancelar»
// (rejects the dialog) and «Eliminar», which the caller connects. Not yet shown.
struct DialogEliminar {
    DialogRedondeado *dialogo;
    QPushButton *eliminar;
};
DialogEliminar dialogoEliminar(QWidget *padre, const QString &nombre, bool cerrableFuera, int ancho,
                               const QString &titulo, const QString &texto);

// Whether the person working on this device is an administrator: only then may devices
// and published stations be renamed, switched or deleted.
bool sesionAdministrador(const ContextoApp &app);
inline const char *const kSoloAdministrador =
    "Solo un administrador puede cambiar los equipos y las impresoras publicadas";

}  // namespace qx::opciones

#pragma once
// The line icons of the sign-in page and its dialogs, drawn with QPainter on a 24 × 24
// grid like the shared ones, so they take any size and colour.

#include "shared/widgets/iconos.h"
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

namespace qx {

enum class IconoAcceso {
    Sobre,         // envelope (e-mail)
    Candado,       // lock (password)
    Ojo,           // open eye
    OjoTachado,    // struck-through eye
    Escudo,        // shield
    Marca,         // tick
    Aviso,         // circle with an exclamation mark
    Mas,           // plus
    Dispositivos,  // a screen and a phone
    Terminal,      // point-of-sale terminal
    Ordenador,     // computer screen on a stand
};

void pintarIconoAcceso(QPainter &p, IconoAcceso icono, const QRectF &rect, const QColor &color);
QIcon iconoAcceso(IconoAcceso icono, const QColor &color, int px = 24);

// A widget that shows `icono` at a fixed size.
VistaIcono *vistaIconoAcceso(IconoAcceso icono, const QColor &color, int px,
                             QWidget *parent = nullptr);

}  // namespace qx

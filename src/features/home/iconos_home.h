#pragma once
// The line icons of the home screen (top bar, stock banner, module cards and its
// dialogs), drawn with QPainter on a 24 × 24 grid in the style of shared/widgets/iconos.

#include "shared/widgets/iconos.h"

#include <QColor>
#include <QRectF>

class QPainter;

namespace qx {

enum class IconoHome {
    Sol,      // sun with rays
    Luna,     // crescent moon
    Salir,    // door with an arrow leaving it
    Aviso,    // warning triangle with an exclamation mark
    Chevron,  // chevron pointing right (the shared Icono::Chevron)
    CajaRegistradora,
    LlaveCirculo,  // wrench in a circle
    Mosaico,       // grid of four tiles
    Lupa,          // magnifier
    Reloj,         // clock
    Documento,     // sheet with lines
    MasCirculo,    // plus in a circle
    Dispositivos,  // monitor with a phone in front
    RelojCandado,  // clock with a padlock
};

// Paints `icono` inside `rect` (kept square and centred) in `color`.
void pintarIconoHome(QPainter &p, IconoHome icono, const QRectF &rect, const QColor &color);

// A widget that shows `icono` at a fixed size.
VistaIcono *vistaIconoHome(IconoHome icono, const QColor &color, int px, QWidget *parent = nullptr);

}  // namespace qx

#pragma once
// The drawn icons of the payment dialog and its previews.

#include <QColor>
#include <QIcon>

namespace qx {

enum class IconoCobro { Billetes, Tarjeta, Movil, Banco, Ojo, Recibo, Impresora, Guardar, Cerrar };

QIcon iconoCobro(IconoCobro icono, const QColor &color, int px = 24);

}  // namespace qx

#pragma once
// Text colours that read on what the counter, bar and workshop screens draw them on. A
// colour that carries a meaning (a state, a kind, a family) keeps its hue and only its
// text use is darkened (lightened in the dark look) until it reads at 4.5:1. Faint text is
// the look's own secondary text (onSurfaceVariant), and a fill under white text is the
// look's rellenoBajoBlanco.

#include <QColor>

namespace qx {

// `color` as text on the bare surface, on the window background, and on its own tint
// (`tinte` of it laid over `debajo`, the surface when not given).
QColor textoSobreSuperficie(const QColor &color);
QColor textoSobreFondo(const QColor &color);
QColor textoSobreTinte(const QColor &color, qreal tinte, const QColor &debajo = QColor());
// The opaque colour of `color` at `tinte` laid over `debajo` (the surface when not given).
QColor tinteSobre(const QColor &color, qreal tinte, const QColor &debajo = QColor());

}  // namespace qx

#pragma once
// Text colours that read on what the counter, bar and workshop screens draw them on. A
// colour that carries a meaning (a state, a kind, a family) keeps its hue and only its
// text use is darkened (lightened in the dark look) until it reads at 4.5:1; faint text
// is the look's secondary text, the faintest that reads on every fill of both looks.

#include <QColor>
#include <QString>

namespace qx {

// The look's secondary text colour, and as a style sheet rule ("color: …;").
QColor textoSecundario();
QString estiloTextoSecundario();
// `color` as text on the bare surface, on the window background, and on its own tint
// (`tinte` of it laid over `debajo`, the surface when not given).
QColor textoSobreSuperficie(const QColor &color);
QColor textoSobreFondo(const QColor &color);
QColor textoSobreTinte(const QColor &color, qreal tinte, const QColor &debajo = QColor());
// A fill in `color`'s hue that white text reads on: `color` itself, or a darker shade.
// The look's accent, secondary and error colours stay as they are, white text and all.
QColor rellenoBajoBlanco(const QColor &color);
// The opaque colour of `color` at `tinte` laid over `debajo` (the surface when not given).
QColor tinteSobre(const QColor &color, qreal tinte, const QColor &debajo = QColor());

}  // namespace qx

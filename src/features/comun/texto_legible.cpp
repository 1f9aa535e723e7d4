#include "features/comun/texto_legible.h"

#include "shared/widgets/qx_theme.h"

namespace qx {

namespace {
// 4.5:1 with room to spare: a thin letter's antialiased pixels read fainter than its colour.
constexpr double kMinimo = 5.0;
}  // namespace

QColor textoSobreSuperficie(const QColor &color) {
    return legibleSobre(color, QXTheme::actual().colores().surface, kMinimo);
}

QColor textoSobreFondo(const QColor &color) {
    return legibleSobre(color, QXTheme::actual().colores().fondo, kMinimo);
}

QColor tinteSobre(const QColor &color, qreal tinte, const QColor &debajo) {
    const QColor base = debajo.isValid() ? debajo : QXTheme::actual().colores().surface;
    return pintadoSobre(base, conOpacidad(color, tinte));
}

QColor textoSobreTinte(const QColor &color, qreal tinte, const QColor &debajo) {
    return legibleSobre(color, tinteSobre(color, tinte, debajo), kMinimo);
}

}  // namespace qx

#include "features/comun/texto_legible.h"

#include "shared/widgets/qx_theme.h"

namespace qx {

namespace {
// 4.5:1 with room to spare: a thin letter's antialiased pixels read fainter than its colour.
constexpr double kMinimo = 5.0;
}  // namespace

QColor textoSecundario() { return QXTheme::actual().colorTexto(EstiloTexto::BodyMedium); }

QString estiloTextoSecundario() {
    return QStringLiteral("color: %1;").arg(textoSecundario().name(QColor::HexArgb));
}

QColor textoSobreSuperficie(const QColor &color) {
    return legibleSobre(color, QXTheme::actual().colores().surface, kMinimo);
}

QColor textoSobreFondo(const QColor &color) {
    return legibleSobre(color, QXTheme::actual().colores().fondo, kMinimo);
}

QColor rellenoBajoBlanco(const QColor &color) {
    // The look's own raised buttons (accent, secondary, error) keep their fill.
    for (const QRgb propio : {colores::acento, colores::secundario, colores::error})
        if (color.rgb() == QColor::fromRgba(propio).rgb()) return color;
    // The ratio is symmetric: a colour that reads on white is one white reads on.
    return legibleSobre(color, Qt::white, kMinimo);
}

QColor tinteSobre(const QColor &color, qreal tinte, const QColor &debajo) {
    const QColor base = debajo.isValid() ? debajo : QXTheme::actual().colores().surface;
    return pintadoSobre(base, conOpacidad(color, tinte));
}

QColor textoSobreTinte(const QColor &color, qreal tinte, const QColor &debajo) {
    return legibleSobre(color, tinteSobre(color, tinte, debajo), kMinimo);
}

}  // namespace qx

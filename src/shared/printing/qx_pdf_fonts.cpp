/*
 * Loads Noto Sans at weights 400 and 700 and derives the text styles from those two fonts. Each
 * style copies its base font before setting the size, so the 10 points given at loading never
 * reach a style.
 */
#include "shared/printing/qx_pdf_fonts.h"

#include "core/platform/fuentes.h"

namespace qx {

using impresion::Estilo;

QxPdfFonts QxPdfFonts::load() {
    QFont regular = impresion::fuenteImpresa(familias::notoSans, 10, 400);
    QFont bold = impresion::fuenteImpresa(familias::notoSans, 10, 700);
    return QxPdfFonts(std::move(regular), std::move(bold));
}

namespace {
Estilo estilo(const QFont &base, double puntos, QColor color) {
    QFont f = base;
    f.setPointSizeF(puntos);
    return Estilo{f, color};
}
}  // namespace

Estilo QxPdfFonts::normal(double puntos, QColor color) const {
    return estilo(regular_, puntos, color);
}

Estilo QxPdfFonts::negrita(double puntos, QColor color) const {
    return estilo(bold_, puntos, color);
}

}  // namespace qx

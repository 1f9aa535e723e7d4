/*
 * Makes push buttons whose kind is a property for the theme's style sheet to match, so most need
 * no sheet of their own. Only rellenarBoton writes one on the button, and the overload that takes
 * a colour goes through it.
 */
#include "shared/widgets/boton.h"

#include "shared/widgets/qx_theme.h"

#include <QPushButton>

namespace qx {

QPushButton *crearBoton(const QString &texto, TipoBoton tipo, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    if (tipo == TipoBoton::secundario) b->setProperty("qxVariante", QStringLiteral("tenue"));
    if (tipo == TipoBoton::peligro) b->setProperty("qxVariante", QStringLiteral("peligro"));
    return b;
}

QPushButton *crearTecla(const QString &signo, TipoBoton tipo, int lado, QWidget *padre) {
    QPushButton *b = crearBoton(signo, tipo, padre);
    b->setProperty("qxTecla", true);
    b->setFixedSize(lado, lado);
    return b;
}

QPushButton *crearBoton(const QString &texto, const QColor &color, QWidget *padre) {
    auto *b = crearBoton(texto, TipoBoton::principal, padre);
    rellenarBoton(b, color);
    return b;
}

void rellenarBoton(QPushButton *boton, const QColor &color) {
    // rgb() leaves out the alpha, so the accent matches at any opacity. Clearing the sheet also
    // removes the fill of an earlier call.
    if (!color.isValid() || color.rgb() == QColor::fromRgba(colores::acento).rgb()) {
        boton->setStyleSheet(QString());
        return;
    }
    // Hover and disabled derive from the adjusted shade, not from the colour passed in.
    const QColor relleno = rellenoBajoBlanco(color);
    boton->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; }"
                                        "QPushButton:hover { background-color: %2; }"
                                        "QPushButton:disabled { background-color: %3; }")
                             .arg(relleno.name(), relleno.lighter(108).name(),
                                  conOpacidad(relleno, 0.4).name(QColor::HexArgb)));
}

}  // namespace qx

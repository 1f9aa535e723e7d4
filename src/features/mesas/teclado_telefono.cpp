/*
 * Builds the phone keypad as a grid of push buttons, one for each text in the rows of
 * teclasTelefono(), so a key's place in those rows is its cell in the grid. The work is done in
 * the constructor; after that a tap goes straight from the button's signal to one of the two
 * callbacks, the erase key to onBorrar and the others to onTecla with their own text.
 */
#include "features/mesas/teclado_telefono.h"

#include "core/platform/fuentes.h"
#include "features/mesas/piezas_mesas.h"
#include "shared/models/selectores_tpv.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QGridLayout>
#include <QPushButton>

namespace qx {

TecladoTelefono::TecladoTelefono(OnTecla onTecla, OnBorrar onBorrar, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("tecladoTelefono"));
    auto *rejilla = new QGridLayout(this);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setHorizontalSpacing(8);  // 4 at each side of a key
    rejilla->setVerticalSpacing(6);
    const EsquemaColores &c = QXTheme::de(this).colores();
    const auto &filas = teclasTelefono();
    for (int f = 0; f < int(filas.size()); ++f) {
        for (int k = 0; k < filas[f].size(); ++k) {
            const QString t = filas[f][k];
            const bool borrar = t == kTeclaBorrar;
            auto *b = new QPushButton(borrar ? QString() : t);
            // The erase key and "+" get fixed words because their texts are symbols; a digit is
            // appended as it is, so "5" gives "tecla_5".
            b->setObjectName(borrar      ? QStringLiteral("tecla_borrar")
                             : t == u"+" ? QStringLiteral("tecla_mas")
                                         : QStringLiteral("tecla_") + t);
            // The erase key shows an icon and has no text, so assistive tools need this word to
            // announce it.
            b->setAccessibleName(borrar ? QStringLiteral("Borrar") : t);
            b->setFixedHeight(52);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            b->setCursor(Qt::PointingHandCursor);
            b->setFocusPolicy(Qt::NoFocus);  // the keypad takes no physical keys
            b->setFont(fuenteTexto(20, 600));
            if (borrar) {
                b->setIcon(icono(Icono::Retroceso, c.error, 22));
                b->setIconSize(QSize(22, 22));
                b->setStyleSheet(
                    mesas::estiloCaja(QStringLiteral("QPushButton"), c.error, 0.10, 1, 0.25, 10));
                connect(b, &QPushButton::clicked, this, [onBorrar] {
                    // Calling an empty std::function throws, so a keypad built without this
                    // callback ignores the tap.
                    if (onBorrar) onBorrar();
                });
            } else {
                b->setStyleSheet(
                    mesas::estiloCaja(QStringLiteral("QPushButton"), c.onSurface, 0.05, 1, 0.12,
                                      10) +
                    QStringLiteral("QPushButton { color: %1; font-size: 20px; font-weight: 600; "
                                   "padding: 0; }")
                        .arg(c.onSurface.name()));
                // The text is captured by value, since t is gone by the time a tap arrives.
                connect(b, &QPushButton::clicked, this, [onTecla, t] {
                    if (onTecla) onTecla(t);
                });
            }
            rejilla->addWidget(b, f, k);
        }
    }
}

}  // namespace qx

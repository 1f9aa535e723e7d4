/*
 * Draws one employee's card from a copy taken at construction, and turns a left click on it into
 * pulsada(). Nothing updates a card afterwards: when the employees change, the screen replaces the
 * card with a new one.
 */
#include "features/control_horario/fichaje_card.h"

#include "core/platform/fuentes.h"
#include "core/util/tareas.h"
#include "features/comun/texto_legible.h"
#include "features/control_horario/dialog_fichaje.h"
#include "features/control_horario/piezas_control_horario.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/qx_theme.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qx {

FichajeCard::FichajeCard(const QXUser &empleado, QWidget *parent)
    : QFrame(parent), empleado_(empleado) {
    setObjectName(QStringLiteral("tarjetaFichaje"));
    setCursor(Qt::PointingHandCursor);
    const bool trabajando = empleado_.fichado;
    const QColor color(trabajando ? horario::kVerde : horario::kRojo);
    // Tied to the object name: a plain QFrame rule would also put the border round the labels,
    // since QLabel is a QFrame.
    setStyleSheet(
        QStringLiteral("QFrame#tarjetaFichaje { border: 2px solid %1; border-radius: 16px;"
                       " background: palette(base); }")
            .arg(color.name()));
    auto *c = new QVBoxLayout(this);
    c->setContentsMargins(8, 12, 8, 10);
    c->setSpacing(6);
    c->addWidget(
        new MonigoteWidget(64, color,
                           QColor(trabajando ? horario::kVerdeOscuro : horario::kRojoOscuro), this),
        0, Qt::AlignHCenter);
    auto *nombre = new EtiquetaTema(QString(), EtiquetaTema::texto(), this);
    nombre->setObjectName(QStringLiteral("nombreTarjeta"));
    nombre->setFont(fuenteTitulo(14, 700));
    nombre->setAlignment(Qt::AlignCenter);
    // Cut to 110 px: the 130 of the card less 8 of margin and 2 of border on either side. The font
    // has to be set before this, as the metrics are taken from it; the tooltip keeps the full
    // name.
    nombre->setText(QFontMetrics(nombre->font())
                        .elidedText(QString::fromStdString(empleado_.nombre), Qt::ElideRight,
                                    kAnchoTarjeta - 20));
    nombre->setToolTip(QString::fromStdString(empleado_.nombre));
    c->addWidget(nombre);
    estado_ = new QLabel(trabajando ? QStringLiteral("Trabajando") : QStringLiteral("Fuera"), this);
    estado_->setObjectName(QStringLiteral("estadoTarjeta"));
    estado_->setAlignment(Qt::AlignCenter);
    estado_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(textoSobreSuperficie(color).name()));
    c->addWidget(estado_);
}

QString FichajeCard::estado() const { return estado_->text(); }

void FichajeCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // Counts as a tap if the button is let go inside the card, so dragging off it before releasing
    // cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pulsada();
}

}  // namespace qx

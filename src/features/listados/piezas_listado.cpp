/*
 * Small stateless helpers from which list screens and their sheets are put together: icon, rule,
 * flat button, sheet body, and the text and colour of a collection state. They return new widgets
 * owned by the parent given, or plain values. Colours are read from the theme when a widget is
 * built and written into its style sheet, so a later theme change does not reach it through this
 * code.
 */
#include "features/listados/piezas_listado.h"

#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qx {

namespace listado {

QIcon iconoPdf(const QColor &c) {
    return iconoDibujado(
        [](QPainter &p, const QRectF &r, const QColor &col) {
            prepararRejilla(p, r, col, 1.8);
            // Sheet and text share the centre (12, 12): 5 + 14/2 across, and 2 + 20/2 or 8 + 8/2
            // down.
            p.drawRoundedRect(QRectF(5, 2, 14, 20), 2, 2);
            QFont f;
            f.setPixelSize(6);
            f.setBold(true);
            p.setFont(f);
            p.drawText(QRectF(5, 8, 14, 8), Qt::AlignCenter, QStringLiteral("PDF"));
        },
        c, 18);
}

CuerpoHoja cuerpoHoja(QWidget *hoja, QWidget *padre, int anchoMax, qreal fraccionAlto, int resta,
                      int margen) {
    auto *scroll = crearDesplazamiento(nullptr, hoja, Desplazamiento::libre);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *cuerpo = new QWidget(scroll);
    cuerpo->setObjectName(QStringLiteral("cuerpoHoja"));
    // The selector names the object so that the background does not cascade to the widgets placed
    // inside the body.
    cuerpo->setStyleSheet(QStringLiteral("QWidget#cuerpoHoja { background: %1; }")
                              .arg(QXTheme::de(hoja).colores().surface.name()));
    // With a window of 1000 × 800, anchoMax 560, fraccionAlto 0.5 and resta 120, the width is
    // min(912, 560) = 560 and the height max(160, 400 - 120) = 280. Without padre no minimum is
    // set.
    if (padre)
        scroll->setMinimumSize(qMin(padre->window()->width() - 88, anchoMax),
                               qMax(160, int(padre->window()->height() * fraccionAlto) - resta));
    auto *v = new QVBoxLayout(cuerpo);
    v->setContentsMargins(0, margen, 0, margen);
    return {scroll, cuerpo, v};
}

// HexArgb writes #AARRGGBB; the default name() would drop the opacity.
QString rgba(const QColor &c, qreal a) { return conOpacidad(c, a).name(QColor::HexArgb); }

QWidget *divisor(QWidget *padre) {
    auto *f = new QFrame(padre);
    f->setProperty("qxDivisor", true);
    f->setFixedHeight(1);
    return f;
}

QPushButton *botonTexto(const QString &texto, const QColor &color, QWidget *padre) {
    auto *b = new QPushButton(texto, padre);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none;"
                       " color: %1; font-weight: 700; padding: 4px 8px; }"
                       " QPushButton:hover { background: %2; border-radius: 8px; }"
                       " QPushButton:disabled { color: %3; }")
            .arg(legibleSobre(color, QXTheme::de(padre).colores().surfaceContainerHighest).name(),
                 rgba(color, 0.08), rgba(color, 0.4)));
    return b;
}

QString etiquetaEstado(EstadoCobro e) {
    switch (e) {
    case EstadoCobro::cobrado:
        return QStringLiteral("Cobrada");
    case EstadoCobro::parcial:
        return QStringLiteral("Parcial");
    case EstadoCobro::devuelta:
        return QStringLiteral("Devuelta");
    // Catches any state without a case of its own, so a new one silently reads as pending; give it
    // a case here and in colorEstado together.
    default:
        return QStringLiteral("Pendiente");
    }
}

QColor colorEstado(EstadoCobro e) {
    switch (e) {
    case EstadoCobro::cobrado:
        return QColor(0x059669);
    case EstadoCobro::parcial:
        return QColor(0x2563EB);
    case EstadoCobro::devuelta:
        return QColor(0x6B7280);
    default:
        return QColor(0xD97706);
    }
}

QString cantidadSimple(double cantidad) {
    if (cantidad == std::floor(cantidad)) return QString::number(qint64(cantidad));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0.3".
    return QString::number(cantidad, 'g', 15);
}

void ZonaPulsable::mouseReleaseEvent(QMouseEvent *e) {
    // Dragging out before releasing cancels the click. The base handler still runs after the
    // signal, so a slot must not delete this widget outright; deleteLater, as in
    // ListadoScreen::vaciarLista, is fine.
    if (e->button() == Qt::LeftButton && rect().contains(e->pos())) Q_EMIT pulsada();
    QWidget::mouseReleaseEvent(e);
}

}  // namespace listado

}  // namespace qx

#pragma once
// Pieces the documents list and the invoice report share: small labels and chips in
// their look, the collection-state presentation, the PDF save dialog and the
// printing of a document, handed to both screens by the composition.

#include "shared/models/documento.h"
#include "shared/widgets/boton.h"
#include "shared/widgets/filtro_periodo_widget.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qx {

// What the lists do outside themselves; the composition fills it.
struct AccionesListado {
    // Prints (or shares) the stored document; failures reach the caller.
    std::function<QCoro::Task<QString>(QWidget *, Documento)> imprimir;
    // The save dialog: the path chosen, or "" when cancelled.
    std::function<QCoro::Task<QString>(QWidget *, QString titulo, QString propuesto)> elegirRuta;
};

namespace listado {

QString rgba(const QColor &c, qreal a);
// A small document sheet with "PDF" on it.
QIcon iconoPdf(const QColor &c);
// A thin horizontal rule.
QWidget *divisor(QWidget *padre);
// A flat button with an icon drawn in `color` and a label.
QPushButton *botonTexto(const QString &texto, const QColor &color, QWidget *padre);

// The scrolling body of a detail sheet: transparent around a body on the surface
// colour, whose column `v` has `margen` pixels above and below. The sheet takes its size
// from it: at least `anchoMax` wide (less when the window of `padre` is narrower) and
// the window's height × `fraccionAlto` less `resta` high (160 at the least).
struct CuerpoHoja {
    QScrollArea *scroll;
    QWidget *cuerpo;
    QVBoxLayout *v;
};
CuerpoHoja cuerpoHoja(QWidget *hoja, QWidget *padre, int anchoMax, qreal fraccionAlto, int resta,
                      int margen);

// The invoice report's colours: its accent, rectifying invoices, what is pending.
inline const QColor kVioleta(0x7864C8);
inline const QColor kCoral(0xE8533A);
inline const QColor kAmbar(0xD97706);

// The collection state as the cards show it: "Cobrada", "Parcial", "Pendiente" (any
// other), "Devuelta"; colours #059669, #2563EB, #D97706, #6B7280.
QString etiquetaEstado(EstadoCobro e);
QColor colorEstado(EstadoCobro e);
// Quantity: whole numbers without decimals ("2"), others in their plain form ("1.5").
QString cantidadSimple(double cantidad);

// A widget that reports a click anywhere on it.
class ZonaPulsable : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
Q_SIGNALS:
    void pulsada();

protected:
    void mouseReleaseEvent(class QMouseEvent *e) override;
};

}  // namespace listado

}  // namespace qx

#pragma once
// The typeface of every A4 document (reports, invoicing documents, lists, budgets): the
// Regular and Bold weights of the bundled Noto Sans. load() fails (std::runtime_error,
// in Spanish) when either file is missing; a document never falls back on another
// typeface.
//
//     const QxPdfFonts f = QxPdfFonts::load();
//     texto("Informe", f.negrita(20, QColor(0x111827)), Alineacion::Izquierda);

#include "shared/printing/maquetacion.h"

#include <QColor>
#include <QFont>

namespace qx {

class QxPdfFonts {
public:
    static QxPdfFonts load();

    const QFont &regular() const { return regular_; }
    const QFont &bold() const { return bold_; }

    // Text styles of `puntos` points in `color`.
    impresion::Estilo normal(double puntos, QColor color = Qt::black) const;
    impresion::Estilo negrita(double puntos, QColor color = Qt::black) const;

private:
    QxPdfFonts(QFont regular, QFont bold) : regular_(std::move(regular)), bold_(std::move(bold)) {}

    QFont regular_;
    QFont bold_;
};

}  // namespace qx

/*
 * Keeps the whole text in completo_ and lets the QLabel hold just the part that fits the present
 * width, worked out again after a resize, a font change or a new text.
 */
#include "shared/widgets/etiqueta_recortada.h"

#include <QEvent>
#include <QFontMetrics>

namespace qx {

EtiquetaRecortada::EtiquetaRecortada(const QString &texto, QWidget *padre) : QLabel(padre) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextoCompleto(texto);
}

void EtiquetaRecortada::setTextoCompleto(const QString &texto) {
    completo_ = texto;
    setToolTip(texto);
    setProperty("textoCompleto", texto);
    setText(texto);
    if (colocada()) recortar();
}

void EtiquetaRecortada::resizeEvent(QResizeEvent *e) {
    QLabel::resizeEvent(e);
    recortar();
}

void EtiquetaRecortada::changeEvent(QEvent *e) {
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange && colocada()) recortar();
}

// Before its layout first gives it a width, the label keeps the whole text.
bool EtiquetaRecortada::colocada() const { return testAttribute(Qt::WA_Resized) || isVisible(); }

void EtiquetaRecortada::recortar() {
    const QString visto =
        fontMetrics().elidedText(completo_, Qt::ElideRight, contentsRect().width());
    // The cut starts from completo_, not from text(), so a wider label gets its lost letters back.
    // An unchanged result skips setText and the new layout pass it would ask for.
    if (visto != text()) setText(visto);
}

}  // namespace qx

/*
 * Empties layouts before a refill and builds frameless scroll areas.
 */
#include "shared/widgets/disposicion.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

namespace qx {

void vaciar(QLayout *l) {
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        // A nested layout is its own item: deleting it below frees no widgets, so it is emptied
        // first or they would stay on screen.
        if (QLayout *hijo = it->layout()) vaciar(hijo);
        delete it;
    }
}

QScrollArea *crearDesplazamiento(QWidget *cuerpo, QWidget *padre, Desplazamiento forma) {
    auto *scroll = new QScrollArea(padre);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (forma == Desplazamiento::vertical)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the body.
    if (cuerpo) scroll->setWidget(cuerpo);
    return scroll;
}

}  // namespace qx

#include "shared/widgets/disposicion.h"

#include <QLayout>
#include <QWidget>

namespace qx {

void vaciar(QLayout *l) {
    while (QLayoutItem *it = l->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout *hijo = it->layout()) vaciar(hijo);
        delete it;
    }
}

}  // namespace qx

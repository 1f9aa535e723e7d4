#pragma once
// One result of the document search: the type's initial, number, type and payment badges,
// customer, date and total; a tap calls back (the screen pushes the result's route).

#include "shared/repositories/busqueda_documentos.h"

#include <QFrame>

#include <functional>

namespace qx {

class DocCard : public QFrame {
public:
    DocCard(const DocItem &item, std::function<void()> alPulsar, QWidget *parent);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> alPulsar_;
};

}  // namespace qx

#pragma once
// One line of the counter's ticket.

#include "shared/models/venta_tpv.h"

#include <QFrame>

#include <functional>

namespace qx {

// One line of the ticket: − quantity +, name, options and note, amount, edit, remove.
class LineaTPVWidget : public QFrame {
    Q_OBJECT
public:
    LineaTPVWidget(const LineaTPV &linea, std::function<void()> quitar,
                   std::function<void(int)> cantidad, std::function<void()> editar,
                   QWidget *parent = nullptr);
};

}  // namespace qx

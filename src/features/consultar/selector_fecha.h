#pragma once
// The date picker of the document search: a calendar between 1 January 2020 and today,
// with the days after today faint and not pickable.

#include "shared/widgets/dialog_redondeado.h"

#include <QDate>

class QCalendarWidget;

namespace qx {

class SelectorFecha : public DialogRedondeado {
public:
    SelectorFecha(QWidget *parent, const QDate &inicial, const QDate &hoy);
    QCalendarWidget *calendario;
};

}  // namespace qx

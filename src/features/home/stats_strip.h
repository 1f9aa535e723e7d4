#pragma once
// The status strip along the bottom of the home screen: the employee, the options
// behind the administrator PIN, the update check and the till (or period) chip.

#include "core/providers/contexto_app.h"

#include <QWidget>

namespace qx {

class StatsStrip : public QWidget {
    Q_OBJECT
public:
    explicit StatsStrip(ContextoApp &app, QWidget *parent = nullptr);

private:
    ContextoApp &app_;
};

}  // namespace qx

#pragma once
// One employee's tile on the user-selection screen: avatar, first name, role pill and lock
// mark; Return or Enter clicks it.

#include "shared/models/qx_user.h"

#include <QAbstractButton>

namespace qx {

class UsuarioCard : public QAbstractButton {
public:
    UsuarioCard(const QXUser &u, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *e) override;
};

}  // namespace qx

#pragma once
// One clock card: the figure, the name and "Trabajando" / "Fuera".

#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"

#include <QFrame>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace qx {

// The card's fixed size; the screen's grid lays the cards out in rows of it.
inline constexpr int kAnchoTarjeta = 130;
inline constexpr int kAltoTarjeta = 150;

class FichajeCard : public QFrame {
    Q_OBJECT
public:
    FichajeCard(const QXUser &empleado, QWidget *parent = nullptr);
    const QXUser &empleado() const { return empleado_; }
    QString estado() const;

Q_SIGNALS:
    void pulsada();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QXUser empleado_;
    QLabel *estado_;
};

}  // namespace qx

#pragma once
// The counter's code field: the scanner's keys land here.

#include "shared/models/venta_tpv.h"

#include <QColor>
#include <QFrame>

class QLabel;
class QLineEdit;

namespace qx {

class CampoCodigo : public QFrame {
    Q_OBJECT
public:
    explicit CampoCodigo(QWidget *parent = nullptr);
    QLineEdit *editor() const { return editor_; }
    void pintar(const EntradaCodigo &e);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *editor_;
    QLabel *icono_;
    QLabel *chip_;
    QColor fondo_;
    QColor borde_;
};

}  // namespace qx

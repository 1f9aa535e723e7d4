#pragma once
// One payment method's card: name, description, and a drawn switch with "Activo" or
// "Inactivo"; green when on, the error colour when off. A click flips it.

#include "shared/widgets/iconos.h"

#include <QColor>
#include <QWidget>

namespace qx {

// The green of the payment tab: an active method and the bank accounts' icon.
inline const QColor kVerdeSeriesCobro(0x1A, 0x91, 0x6E);

class TarjetaMetodo : public QWidget {
    Q_OBJECT
public:
    TarjetaMetodo(QString nombre, QString descripcion, Icono dibujo, bool activo,
                  QWidget *parent = nullptr);
    bool activo() const { return activo_; }
    void setActivo(bool si);
    QSize sizeHint() const override { return {400, 76}; }

Q_SIGNALS:
    void cambiado(bool activo);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString nombre_;
    QString descripcion_;
    Icono dibujo_;
    bool activo_;
};

}  // namespace qx

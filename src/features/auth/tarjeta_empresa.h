#pragma once
// The pieces of the saved-companies view: the company's logo tile (or its initial),
// one company card, and the layout that places the cards (a grid on wide windows, wrapped
// centred rows on narrow ones).

#include "shared/models/dispositivo.h"
#include "shared/services/device_accounts_service.h"
#include "shared/widgets/avatar_empleado.h"

#include <QLayout>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

namespace qx {

// The badge of a role: its label and colour.
struct InsigniaRol {
    QString texto;
    QColor color;
};
InsigniaRol insigniaRol(RolDispositivo rol);

// A square of `lado` pixels: the company's logo when it loads, else its initial in white
// on the accent colour (the first character of the name in upper case, "?" without a
// name). Corners of radius 0.18 × the side.
class LogoOInicial : public QWidget {
    Q_OBJECT
public:
    LogoOInicial(const CuentaGuardada &cuenta, int lado, QWidget *parent = nullptr);

    QString inicial() const { return AvatarEmpleado::inicial(nombre_); }
    // The logo is showing (loaded without error).
    bool tieneLogo() const { return !logo_.isNull(); }

Q_SIGNALS:
    // The logo request ended, with or without an image.
    void cargaTerminada();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void cargar(const QString &url);

    QString nombre_;
    QPixmap logo_;
};

// One company card: logo tile of 64, the name (two lines at most), the role badge. A
// click runs `alPulsar`; a long press or a right click runs `alMantener`.
class TarjetaEmpresa : public QWidget {
    Q_OBJECT
public:
    TarjetaEmpresa(const CuentaGuardada &cuenta, std::function<void()> alPulsar,
                   std::function<void()> alMantener, QWidget *parent = nullptr);

    const CuentaGuardada &cuenta() const { return cuenta_; }
    QSize sizeHint() const override { return {150, 170}; }

    static constexpr int kPulsacionLargaMs = 500;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CuentaGuardada cuenta_;
    std::function<void()> alPulsar_, alMantener_;
    QTimer pulsacionLarga_;
    bool mantenida_ = false;
    bool pulsada_ = false;
};

// Places the cards: as a grid whose columns are at most 220 wide with every card 180
// high, 16 apart; or as centred rows that wrap, each card at its own size, 12 apart.
class DisposicionTarjetas : public QLayout {
public:
    explicit DisposicionTarjetas(bool rejilla, QWidget *parent = nullptr);
    ~DisposicionTarjetas() override;

    bool rejilla() const { return rejilla_; }

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override;
    QLayoutItem *takeAt(int i) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }

private:
    int colocar(const QRect &rect, bool aplicar) const;

    bool rejilla_;
    std::vector<QLayoutItem *> items_;
};

}  // namespace qx

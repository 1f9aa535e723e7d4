#pragma once
// The sign-in page's question of how this computer is used for the company: TPV or
// Gestión, or "Omitir". It is left only through its own controls (neither a click outside
// nor Escape closes it), opened with open() and awaited, without a nested loop.

#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/pin_entry_widget.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>
#include <optional>

namespace qx {

// One large choice of the role dialog: a tile 110 wide tinted with its colour, an icon
// of 32 and the label in bold, both in that colour.
class BotonTipoDispositivo : public QAbstractButton {
    Q_OBJECT
public:
    BotonTipoDispositivo(Icono icono, const QString &texto, const QColor &color,
                         QWidget *parent = nullptr);
    QColor color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Icono icono_;
    QColor color_;
};

class DialogTipoDispositivo : public DialogRedondeado {
    Q_OBJECT
public:
    explicit DialogTipoDispositivo(QWidget *parent);
    std::optional<RolDispositivo> eleccion() const { return eleccion_; }

    static constexpr QRgb kColorTpv = 0xFFE8533A;
    static constexpr QRgb kColorGestion = 0xFF7864C8;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<RolDispositivo> eleccion_;
};

// Shows the role dialog over `contexto`'s window: tpv, gestion, or none for "Omitir".
QCoro::Task<std::optional<RolDispositivo>> mostrarDialogoTipo(QWidget *contexto);

}  // namespace qx

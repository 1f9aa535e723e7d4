#pragma once
// The dialogs of the sign-in page:
//  - how this computer is used for the company (TPV or Gestión, or "Omitir");
//  - the two-step creation of a 4-digit quick-access PIN (type it, then confirm it);
//  - the confirmation before a remembered company is forgotten.
// The first two are left only through their own controls: neither a click outside nor
// Escape closes them. Each is opened with open() and awaited, without a nested loop.

#include "shared/models/dispositivo.h"
#include "shared/widgets/dialogo_redondeado.h"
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

class DialogoTipoDispositivo : public DialogoRedondeado {
    Q_OBJECT
public:
    explicit DialogoTipoDispositivo(QWidget *parent);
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

class DialogoCrearPin : public DialogoRedondeado {
    Q_OBJECT
public:
    DialogoCrearPin(const QString &nombre, QWidget *parent);

    int paso() const { return paso_; }
    PinEntryWidget *pad() const { return pad_; }
    // The confirmed PIN once the dialog closed with one.
    std::optional<QString> pin() const { return resultado_; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildStep1();
    void buildStep2();
    void ponerPad(PinEntryWidget *pad);

    QString nombre_;
    int paso_ = 1;
    QString primerPin_;
    std::optional<QString> resultado_;
    QPointer<PinEntryWidget> pad_;
};

// Shows the PIN-creation dialog for the company `nombre`: the new PIN, or none when
// the user cancels on the first step.
QCoro::Task<std::optional<QString>> mostrarDialogoCrearPin(QWidget *contexto, QString nombre);

// "Eliminar empresa": yes only for "Eliminar"; "Cancelar", Escape and a click outside
// give no.
QCoro::Task<bool> confirmarEliminarEmpresa(QWidget *contexto, QString nombreEmpresa);

}  // namespace qx

#pragma once
// The two-step creation of a 4-digit quick-access PIN on the sign-in page: type it, then
// confirm it. It is left only through its own controls (neither a click outside nor Escape
// closes it), opened with open() and awaited, without a nested loop.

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

class DialogCrearPin : public DialogRedondeado {
    Q_OBJECT
public:
    DialogCrearPin(const QString &nombre, QWidget *parent);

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

}  // namespace qx

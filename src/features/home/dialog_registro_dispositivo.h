#pragma once
// The prompt that registers this installation in the company when it has no row in
// dispositivos yet: one name field and one button. It offers no other way out: neither
// Escape nor a click outside closes it, only a registration that succeeded. A failed
// registration leaves it open with the typed name, ready to try again.

#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace qx {

class IndicadorCircular;

class DialogRegistroDispositivo : public DialogRedondeado {
    Q_OBJECT
public:
    // Registers the installation in the company under the name; returns its row.
    using Registrar =
        std::function<QCoro::Task<Dispositivo>(std::string empresaId, std::string nombre)>;
    using AlRegistrar = std::function<void(const Dispositivo &)>;

    DialogRegistroDispositivo(QWidget *parent, std::string empresaId, Registrar registrar,
                              AlRegistrar alRegistrar);

    bool registrando() const { return registrando_; }
    QLineEdit *campoNombre() const { return nombre_; }
    QPushButton *boton() const { return boton_; }

    // Registers under the typed name (trimmed). Does nothing with an empty name or
    // while a registration is under way.
    QCoro::Task<void> registrar();

    void done(int resultado) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refrescarBoton();

    std::string empresaId_;
    Registrar registrar_;
    AlRegistrar alRegistrar_;
    bool registrando_ = false;
    bool registrado_ = false;
    QLineEdit *nombre_;
    QPushButton *boton_;
    IndicadorCircular *spinner_;
};

}  // namespace qx

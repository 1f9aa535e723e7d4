#pragma once
// The quick client form of the client picker: six fields (name, trade name, NIF, phone,
// e-mail, address), the NIF checked as it is typed, and "Crear y seleccionar", which
// stores the client and hands the stored row to the picker.

#include "sesion/contexto_app.h"
#include "shared/models/cliente.h"
#include "shared/repositories/estado_clientes.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class DialogNuevoClienteRapido : public DialogRedondeado {
    Q_OBJECT
public:
    DialogNuevoClienteRapido(QWidget *padre, ContextoApp &app);

    // nombre, comercial, nif, telefono, email, direccion
    QLineEdit *campo(int i) const { return campos_[i]; }
    QPushButton *botonCrear() const { return crear_; }
    QString errorNif() const;
    // The client as stored, once "Crear y seleccionar" has succeeded.
    const std::optional<Cliente> &creado() const { return creado_; }

    // The record the form makes (a new id, trimmed texts, blanks as none).
    Cliente clienteDelFormulario() const;

private:
    void validar();
    QCoro::Task<void> guardar();

    ContextoApp &app_;
    QLineEdit *campos_[6] = {};
    QLabel *errorNif_ = nullptr;
    QPushButton *crear_ = nullptr;
    QWidget *anillo_ = nullptr;
    bool guardando_ = false;
    std::optional<Cliente> creado_;
};

}  // namespace qx

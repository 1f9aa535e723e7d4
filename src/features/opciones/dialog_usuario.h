#pragma once
// The create/edit dialog of an employee: avatar, name, e-mail, role, PIN, clock flag.
//
// The PIN field takes 4 to 6 digits (anything else is refused in the dialog, with the
// reason under the field) and starts empty: the stored PIN is never shown. On an edit
// an empty field keeps the stored PIN, and "Quitar PIN" removes it.

#include "shared/models/qx_user.h"
#include "shared/repositories/empleado_repository.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QColor>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class IndicadorCircular;

// The roles as the staff screens show them, in order.
struct EstiloRolEmpleado {
    UserRole rol;
    QString etiqueta;     // "Admin"
    QString descripcion;  // "· Acceso total"
    QColor color;
    bool abreCaja;
};
const EstiloRolEmpleado &estiloRolEmpleado(UserRole rol);
const std::vector<EstiloRolEmpleado> &estilosRolEmpleado();

class DialogUsuario : public DialogRedondeado {
    Q_OBJECT
public:
    using CambioPin = EmpleadoRepository::CambioPin;
    // Writes the employee; what it throws keeps the dialog open with the error shown.
    using Guardar = std::function<QCoro::Task<void>(QXUser, CambioPin)>;

    DialogUsuario(std::string empresaId, std::optional<QXUser> empleado, Guardar guardar,
                  QWidget *parent = nullptr);

    bool esNuevo() const { return !empleado_.has_value(); }
    bool valido() const;
    bool guardando() const { return guardando_; }
    bool tieneFichaje() const;

    QLineEdit *campoNombre() const { return nombre_; }
    QLineEdit *campoEmail() const { return email_; }
    QLineEdit *campoPin() const { return pin_; }
    QComboBox *selectorRol() const { return rol_; }
    QCheckBox *interruptorFichaje() const { return fichaje_; }
    QCheckBox *quitarPin() const { return quitarPin_; }
    QPushButton *botonGuardar() const { return guardar_; }
    QLabel *errorPin() const { return errorPin_; }

    void guardar();

private:
    void construirCampos();
    void construirRolYFichaje();
    void construirBotones();
    void refrescar();
    UserRole rolElegido() const;
    QCoro::Task<void> guardarTarea();

    std::string empresaId_;
    std::optional<QXUser> empleado_;
    Guardar alGuardar_;
    bool tieneFichaje_ = false;
    bool guardando_ = false;
    std::optional<QString> avatar_;

    QLineEdit *nombre_;
    QLineEdit *email_;
    QComboBox *rol_;
    QLineEdit *pin_;
    QCheckBox *quitarPin_ = nullptr;
    QLabel *errorPin_;
    QLabel *cajaRol_;
    QCheckBox *fichaje_;
    QLabel *fichajeTexto_;
    QPushButton *guardar_;
    IndicadorCircular *girando_;
};

}  // namespace qx

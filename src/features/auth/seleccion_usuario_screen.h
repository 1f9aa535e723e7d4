#pragma once
// "/seleccion-usuario": the company's active employees as cards; the user taps their
// own, types their PIN when they have one, and becomes the employee working on this
// device (Sesion::usuarioActivo). The page also signs the company account out.
//
// Two views: the list (no employee chosen) and the PIN pad of the chosen employee. The
// chosen employee is kept as it was when its card was tapped, so its PIN is checked
// against the value of that moment. A PIN still in plain form that matches is written
// back in stored form (a secondary step: its failure does not stop the entry).

#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QStackedWidget;

namespace qx {

class SeleccionUsuarioScreen : public QWidget {
    Q_OBJECT
public:
    explicit SeleccionUsuarioScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~SeleccionUsuarioScreen() override;

    // The employee whose PIN view is shown; none in the list view.
    const std::optional<QXUser> &elegido() const { return elegido_; }

    struct EstiloRol {
        QString etiqueta;
        QColor color;
    };
    static EstiloRol estiloRol(UserRole rol);
    // The text of the warning for an administrator or manager without a PIN.
    static QString textoAvisoSinPin(UserRole rol);
    static bool tienePin(const QXUser &u) { return u.pin && !u.pin->empty(); }

private:
    void mostrarLista();
    void seleccionar(const QXUser &empleado);
    void entrar(const QXUser &empleado);
    void volverALista();
    void construirPinPad(const QXUser &empleado);

    static QCoro::Task<void> mostrarAvisoSinPin(QPointer<SeleccionUsuarioScreen> yo,
                                                QXUser empleado);
    static QCoro::Task<void> cerrarSesion(QPointer<SeleccionUsuarioScreen> yo);
    // The PIN check of the chosen employee (the record as it was when tapped).
    static QCoro::Task<bool> comprobarPin(EmpleadoRepository empleados, QXUser empleado,
                                          QString tecleado);

    ContextoApp &app_;
    std::shared_ptr<void> observacion_;
    QPropertyNotifier subEmpleados_;
    QPropertyNotifier subEmpresa_;
    std::optional<QXUser> elegido_;

    QStackedWidget *vistas_;
    QLabel *nombreEmpresa_;
    QStackedWidget *cuerpo_;
    QLabel *error_;
    QWidget *panel_;
    QWidget *vistaPin_ = nullptr;
};

}  // namespace qx

#pragma once
// One employee of the users screen: avatar, name, role badge and hints (PIN set or not,
// may open the till), an "Activo" switch and the edit and delete buttons; the inactive
// avatar is dimmed. The screen answers its signals.

#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"
#include "shared/repositories/flujo_empresa.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace qx {

// The green of the users screen, shared by its cards.
inline constexpr QRgb kVerdeUsuarios = 0xFF1A916E;

class TarjetaEmpleado : public QFrame {
    Q_OBJECT
public:
    TarjetaEmpleado(const QXUser &empleado, QWidget *parent = nullptr);
    const QXUser &empleado() const { return empleado_; }
    QStringList pistas() const;
    QAbstractButton *botonEditar() const { return editar_; }
    QAbstractButton *botonEliminar() const { return eliminar_; }
    QCheckBox *interruptorActivo() const { return activo_; }

Q_SIGNALS:
    void editarPulsado();
    void eliminarPulsado();
    void activoCambiado();

private:
    QWidget *construirTextos();

    QXUser empleado_;
    QAbstractButton *editar_;
    QAbstractButton *eliminar_;
    QCheckBox *activo_;
    QList<QLabel *> pistas_;
};

}  // namespace qx

#pragma once
// "/opciones/usuarios": the company's staff. One card per employee (active and inactive,
// the inactive dimmed) from a realtime stream; a dialog creates and edits them; the
// card's switch turns them on and off and its bin deletes them after asking. Every write
// is filtered on the company.

#include "features/opciones/tarjeta_empleado.h"
#include "sesion/contexto_app.h"
#include "shared/models/qx_user.h"
#include "shared/repositories/flujo_empresa.h"
#include "shared/widgets/pila_estados.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QProperty>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace qx {

class UsuariosScreen : public QWidget {
    Q_OBJECT
public:
    explicit UsuariosScreen(ContextoApp &app, QWidget *parent = nullptr);
    ~UsuariosScreen() override;

    using Vista = PilaEstados::Estado;
    Vista vista() const { return pila_->estado(); }
    QString textoError() const;
    QList<TarjetaEmpleado *> tarjetas() const;
    QPushButton *botonNuevo() const { return nuevo_; }

    // What the floating button and a card's pencil do.
    void mostrarDialogo(std::optional<QXUser> empleado);
    void toggleActivo(const QXUser &empleado);
    void confirmarBorrado(const QXUser &empleado);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void mostrar();
    QCoro::Task<void> mostrarDialogoTarea(std::optional<QXUser> empleado);
    QCoro::Task<void> toggleTarea(QXUser empleado);
    QCoro::Task<void> borrarTarea(QXUser empleado);

    ContextoApp &app_;
    std::unique_ptr<FlujoEmpresa<std::vector<QXUser>>> flujo_;
    QPropertyNotifier sub_;
    PilaEstados *pila_;
    QVBoxLayout *lista_;
    QPushButton *nuevo_;
};

}  // namespace qx

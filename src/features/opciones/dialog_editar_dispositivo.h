#pragma once
// "Editar equipo": renames a registered device and switches it into or out of waiter
// mode. Saving runs the function it is given; a failure is shown in the dialog ("Error al
// guardar: …") and the dialog never stays spinning.

#include "sesion/contexto_app.h"
#include "shared/models/dispositivo.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx {

class IndicadorCircular;

// What the edit dialog closed with.
enum class AccionEdicion { ninguna, guardado, activarComandero, desactivarComandero };

class DialogEditarDispositivo : public DialogRedondeado {
    Q_OBJECT
public:
    using Guardar = std::function<QCoro::Task<void>(Dispositivo)>;
    DialogEditarDispositivo(const Dispositivo &d, bool esEste, Guardar guardar,
                            QWidget *parent = nullptr);

    AccionEdicion accion() const { return accion_; }
    QLineEdit *campoNombre() const { return nombre_; }
    QAbstractButton *botonGuardar() const;
    QAbstractButton *botonModo() const;
    QLabel *error() const { return error_; }
    bool guardando() const { return guardando_; }

    void guardar();

private:
    QCoro::Task<void> guardarTarea();
    void actualizarBoton();

    Dispositivo d_;
    Guardar alGuardar_;
    AccionEdicion accion_ = AccionEdicion::ninguna;
    bool guardando_ = false;
    QLineEdit *nombre_;
    QPushButton *guardar_;
    IndicadorCircular *girando_;
    QPushButton *modo_;
    QLabel *error_;
};

}  // namespace qx

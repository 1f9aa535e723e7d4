#pragma once
// The new order or appointment sheet: the client, what they need, a catalogue
// reference, an optional appointment, internal notes, an agreed budget and the shop's
// reference. Saving takes the next order number and writes the row once, always in the
// state "recibido"; a client with a phone is offered the confirmation message.

#include "features/taller/nueva_reparacion_sheet.h"

#include <QDateTime>

class QToolButton;

namespace qx {

QCoro::Task<std::optional<PedidoCita>>
mostrarNuevoPedidoCita(QWidget *sobre, ContextoApp &app,
                       std::optional<std::string> dependienteNombre = std::nullopt);

class NuevoPedidoCitaSheet : public DialogRedondeado {
    Q_OBJECT
public:
    NuevoPedidoCitaSheet(QWidget *padre, ContextoApp &app,
                         std::optional<std::string> dependienteNombre);

    const std::optional<PedidoCita> &creado() const { return creado_; }
    taller::ClienteSelector *selectorCliente() const { return cliente_; }
    QPushButton *botonGuardar() const { return guardar_; }
    bool valido() const;
    const std::optional<QDateTime> &cita() const { return cita_; }
    void fijarCita(std::optional<QDateTime> cita);
    // The picker of the appointment: a day from today to 730 days ahead, then the time
    // (10:00 when the time is left unpicked).
    void elegirCita();

private:
    QWidget *formulario();
    QWidget *cajaCita(QWidget *padre);
    void actualizarBoton();
    QCoro::Task<void> seleccionarFechaCita();
    QCoro::Task<void> guardar();
    // Something typed or chosen that closing the sheet would lose.
    bool hayCambios() const;
    QCoro::Task<bool> guardarAlSalir();

    ContextoApp &app_;
    std::optional<std::string> dependiente_;
    std::shared_ptr<ProcesoAltaTaller> proceso_;
    taller::ClienteSelector *cliente_ = nullptr;
    QPlainTextEdit *descripcion_ = nullptr, *notas_ = nullptr;
    QLineEdit *referencia_ = nullptr, *presupuesto_ = nullptr, *idTienda_ = nullptr;
    QPushButton *citaBoton_ = nullptr;
    QToolButton *quitarCita_ = nullptr;
    std::optional<QDateTime> cita_;
    QPushButton *guardar_ = nullptr;
    QLabel *error_ = nullptr;
    bool guardando_ = false;
    std::optional<PedidoCita> creado_;
};

}  // namespace qx

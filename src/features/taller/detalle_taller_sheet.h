#pragma once
// The detail sheet of one workshop record, a repair or an order or appointment: its
// state (picked from the kind's list), budget, notes (a repair's remarks are added as
// time-stamped blocks; an order's description and internal notes are edited), photos,
// and the actions at its foot: charging it ("Cobrar — Factura"; once charged, "Ver
// factura" or "Ver ticket", the ticket's sheet being where it becomes an invoice), the
// update by WhatsApp, the reception ticket (here or on the company's
// print station), the work order, the appointment to the calendar and the tracking link.
//
// Closing it («Cerrar», Escape or a tap outside) with changes not saved asks first whether
// to save them, drop them or go on editing.
//
// Saving writes only what changed, through ProcesoDetalleTaller. An action that needs the
// saved record saves first; one started while a save runs waits for it, and the
// printouts, the message and the charge use the record as saved.

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"
#include "shared/procesos/proceso_detalle_taller.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// What the tracking menu says, and the actions that need the link tell, when the web
// application's address (the tracking page) is not configured. Staff read it: no file or
// setting names (the README tells the installer where the address is set).
inline constexpr const char *kSinEnlaceSeguimiento =
    "Sin página de seguimiento: la dirección de la web de seguimiento la configura quien "
    "instaló el programa";

// Opens the sheet over `sobre`'s window; completes when it closes.
QCoro::Task<void> mostrarDetalleTaller(QWidget *sobre, ContextoApp &app, Reparacion r);
QCoro::Task<void> mostrarDetalleTaller(QWidget *sobre, ContextoApp &app, PedidoCita p);

class DetalleTallerSheet : public DialogRedondeado {
    Q_OBJECT
public:
    DetalleTallerSheet(QWidget *padre, ContextoApp &app, Reparacion r);
    DetalleTallerSheet(QWidget *padre, ContextoApp &app, PedidoCita p);
    ~DetalleTallerSheet() override;

    bool esReparacion() const { return r_.has_value(); }
    // The state chosen, as its index in the kind's list.
    int estado() const { return estado_; }
    void elegirEstado(int indice);
    bool hayCambios() const;
    // Saves what changed; true when nothing had to be saved or it was saved.
    QCoro::Task<bool> guardarInterno();
    const std::vector<std::string> &fotos() const { return fotos_; }
    QCoro::Task<void> subirFotos();
    QCoro::Task<void> eliminarFoto(std::string direccion);

    // The actions of the foot, the calendar button and the tracking menu.
    // "Cobrar — Factura" / "Ver factura" / "Ver ticket".
    QCoro::Task<void> abrirFacturar();
    QCoro::Task<void> enviarWhatsApp();
    QCoro::Task<void> imprimirTicketEntrada();
    QCoro::Task<void> imprimirParte();
    void anadirAlCalendario();
    void copiarEnlace();
    void abrirEnlace();

Q_SIGNALS:
    void guardadoTerminado();

private:
    void construir();
    QWidget *cabecera();
    QWidget *cuerpo();
    QWidget *tarjetaInfo(QWidget *padre);
    QWidget *bloquePedido(QWidget *padre, QVBoxLayout *v);
    QWidget *tarjetaPresupuesto(QWidget *padre);
    QWidget *filaSeguimientoEstado(QWidget *padre);
    QWidget *barraAcciones();
    void pintarFotos();
    void pintarEstado();
    void pintarNotas();
    void actualizarBoton();
    std::optional<double> presupuestoActual(QString *error) const;
    EdicionTaller edicion() const;
    QString numero() const;
    std::string id() const;
    std::optional<std::string> telefono() const;
    std::optional<std::string> facturaId() const;
    std::optional<std::string> ticketId() const;
    // The sheet of the counter ticket that charged the record, over this one.
    QCoro::Task<void> verTicket(std::string ticketId);
    QString textoEstado(int indice) const;
    QColor colorEstado(int indice) const;
    int numEstados() const;
    // The record with the values last saved.
    Json filaGuardada() const;
    QCoro::Task<void> guardarYCerrar();
    QCoro::Task<void> guardarCambios();

    ContextoApp &app_;
    std::optional<Reparacion> r_;
    std::optional<PedidoCita> p_;
    std::shared_ptr<ProcesoDetalleTaller> proceso_;
    int estado_ = 0;
    bool guardando_ = false;
    bool subiendo_ = false;
    std::vector<std::string> fotos_;
    QColor colorTipo_;
    QLabel *chipEstado_ = nullptr;
    QPushButton *selectorEstado_ = nullptr;
    QLineEdit *presupuesto_ = nullptr;
    QLabel *errorPresupuesto_ = nullptr;
    QPlainTextEdit *observacion_ = nullptr, *descripcion_ = nullptr, *notasPedido_ = nullptr;
    QWidget *historial_ = nullptr;
    QLabel *textoHistorial_ = nullptr;
    QGridLayout *rejillaFotos_ = nullptr;
    QPushButton *guardarCambios_ = nullptr;
    QWidget *giroGuardar_ = nullptr;  // the spinner while a save runs
};

}  // namespace qx

#pragma once
// The detail of one ticket of the history: its lines and totals, reprint and "Guardar
// PDF", and, for the ticket as it is stored now (re-read when the sheet opens), the
// rectification and the conversion into an invoice. A rectification keeps its id for
// a retry from the same sheet; the conversion is keyed by the ticket's id.

#include "features/informes/entorno_informes.h"
#include "sesion/contexto_app.h"
#include "shared/models/ticket.h"
#include "shared/repositories/historial_tickets_repository.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "shared/widgets/dialog_redondeado.h"

class QLabel;
class QPushButton;
class QWidget;

namespace qx {

class DialogDetalleTicket : public DialogRedondeado {
    Q_OBJECT
public:
    // What the sheet does after it closed itself: show the PDFs over the list.
    using TrasCerrar = std::function<QCoro::Task<void>()>;

    DialogDetalleTicket(ContextoApp &app, Ticket ticket, QWidget *parent = nullptr);

    const Ticket &ticket() const { return ticket_; }
    bool releido() const { return releido_; }
    QPushButton *botonConvertir() const { return convertir_; }
    QPushButton *botonRectificar() const { return rectificar_; }
    QPushButton *botonImprimir() const { return imprimir_; }
    QPushButton *botonGuardarPdf() const { return guardar_; }
    // Work to run once the sheet has closed (PDF dialogs), none when there is none.
    TrasCerrar trasCerrar() const { return trasCerrar_; }

    // The client picker of the conversion (tests replace it).
    using SelectorCliente = std::function<QCoro::Task<std::optional<Cliente>>(QWidget *)>;
    void fijarSelectorCliente(SelectorCliente s) { selector_ = std::move(s); }
    // The confirmation of the rectification and of the conversion into an invoice, asked
    // with the text below (tests replace it; none: the sheet's own dialog).
    using Confirmacion = std::function<QCoro::Task<bool>(QWidget *, QString texto)>;
    void fijarConfirmacion(Confirmacion c) { confirmar_ = std::move(c); }

    QCoro::Task<void> imprimir();
    QCoro::Task<void> guardarPdf();
    QCoro::Task<void> rectificarTicket();
    QCoro::Task<void> convertirAFactura();

    // The texts of the confirmations.
    static QString textoConfirmacion(const Ticket &t);
    static QString textoConfirmacionFactura(const Ticket &t, const Cliente &c);

private:
    QCoro::Task<bool> confirmar(bool factura, QString texto);
    QCoro::Task<void> releer();
    void refrescarAcciones();
    // The conversion and rectification buttons under «Acciones», hidden until re-read.
    QWidget *crearAcciones(QWidget *cuerpo);
    HistorialTicketsRepository servicio() const;
    // The marks of a reprint of `t`: «COPIA», and the ticket a rectifying one rectifies.
    QCoro::Task<TicketPrinter::Rotulos> rotulosCopia(Ticket t);

    ContextoApp &app_;
    Ticket ticket_;
    std::optional<HistorialTicketsRepository::TicketActual> actual_;
    std::shared_ptr<EntornoInformes> entorno_;
    std::string idRectificacion_;
    bool releido_ = false;
    bool ocupado_ = false;
    bool imprimiendo_ = false;
    QPushButton *convertir_;
    QPushButton *rectificar_;
    QPushButton *imprimir_;
    QPushButton *guardar_;
    QWidget *acciones_;
    QLabel *avisoVerifactu_;  // the error of a VeriFactu record the agency has not registered
    SelectorCliente selector_;
    Confirmacion confirmar_;
    TrasCerrar trasCerrar_;
};

// The client picker: a search field and the active clients that are not suppliers.
QCoro::Task<std::optional<Cliente>> elegirCliente(QWidget *padre, ContextoApp &app);

}  // namespace qx

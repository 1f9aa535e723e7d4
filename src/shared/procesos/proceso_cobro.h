#pragma once
// Charging a sale at the counter, without any screen: the open table or order is claimed,
// the ticket numbered, stored and added to the till, its stock lowered and the sale
// logged, all in one backend transaction (cobrar_ticket), so a crash, a killed process
// or a lost connection at any moment leaves either the whole sale charged or nothing
// charged and the table or order still open. Then the ticket's VeriFactu record is made,
// the receipt printed or previewed and, for cash, the drawer opened.
//
// One ProcesoCobro lives as long as one payment dialog and may be asked to charge again
// after a failure. It is safe to repeat: the ticket's id is made once and the charge is
// keyed by it (a charge whose answer was lost, made again, answers the stored ticket and
// does nothing twice), so a sale never makes a second ticket however often "Confirmar
// cobro" is pressed.
//
// Order of the steps and what each failure does:
//   1. charge (cobrar_ticket): a lost answer, a timeout or a busy database is tried
//      again, up to three calls in all with growing waits; other failures reach the
//      caller with nothing charged and the sale as it was;
//        the table or order was charged on another device -> YaCobrada
//   2. VeriFactu record (when it is on): one that cannot be made after its retries
//      leaves the ticket "pendiente"; the recovery pass at start-up and every hour
//      makes it (TicketRepository::completarPendientes);
//   3. receipt: printed when the counter's printer switch was on and a ticket printer is
//      named, otherwise shown in preview; a receipt that did not print is shown in
//      preview with the reason, so it can be printed again from there;
//   4. drawer: for cash with the drawer switch on, after the receipt was printed or its
//      preview closed; not waited for.
// Without a company (no claim, no till) the ticket is numbered and stored in two keyed
// steps instead.

#include "shared/models/serie_fact.h"
#include "shared/models/tenant_config.h"
#include "shared/models/ticket.h"
#include "shared/models/tpv.h"
#include "shared/printing/cajon_service.h"
#include "shared/printing/ticket_printer.h"
#include "shared/repositories/repositorios.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

// The sale as the counter holds it when the payment dialog opens.
struct VentaCobro {
    std::vector<LineaTPV> lineas;
    double total = 0;  // as the ticket zone computed it
    std::optional<MesaTPV> mesa;
    std::optional<PedidoTPV> pedido;  // used when no table is given
    // The version of the kitchen row the table or order was loaded from; none when it
    // had no row (a table picked as free, an order just made).
    std::optional<std::string> versionCocina;
    // The counter's printer switch at the moment the dialog opened.
    bool impresoraActiva = false;
};

// What the assistant chose in the payment dialog.
struct EleccionCobro {
    std::string metodo = "efectivo";  // "efectivo", "tarjeta", "bizum", "transferencia"
    double efectivoEntregado = 0;
    double cambio = 0;
    std::optional<SerieFact> serie;
};

struct ResultadoCobro {
    enum class Fin {
        Cobrado,    // the ticket is stored: clear the sale
        YaCobrada,  // another device charged it first: nothing created; clear the sale
        Cancelado,  // the dialog was closed without charging: the sale stays
    };
    Fin fin = Fin::Cancelado;
    std::optional<Ticket> ticket;  // Cobrado
    bool reciboImpreso = false;    // Cobrado: the receipt reached the printer
    QString avisoRecibo;           // Cobrado: why the receipt did not print, or empty
    QString archivoRecibo;         // Cobrado: the PDF file the receipt went to, or empty
    // Cobrado: how the receipt's print went, when it was printed at the charge (the
    // screen tells it); none when it was only previewed.
    std::optional<ResultadoImpresion> impresionRecibo;
    bool cajonPedido = false;  // Cobrado: the drawer pulse was started
    // Cancelado: the version of the sale's kitchen row now (a failed attempt may have
    // written the row back under a new one), for the counter's next save or charge.
    std::optional<std::string> versionCocina;
};

// The amber notice of a sale charged meanwhile on another device.
inline const char *const kTextoYaCobrada =
    "Esta mesa ya se cobró en otro equipo. No se ha duplicado el ticket.";

// The till a ticket is charged to: the current opening and who opened it.
struct CajaDelCobro {
    std::optional<std::string> cajaId;
    std::optional<std::string> operadorNombre;
};

// What the charge reaches. The functions are read at the moment of their step.
struct EntornoCobro {
    const Repositorios *repositorios = nullptr;
    std::string empresaId;  // a ticket belongs to a company: without one nothing is charged
    std::function<TenantConfig()> config;
    // Read once per attempt, before the claim; a failed read stops the attempt before
    // anything is written. Null: no till.
    std::function<QCoro::Task<CajaDelCobro>()> caja;
    std::shared_ptr<TicketPrinter> impresora;  // null: no receipt
    std::shared_ptr<CajonService> cajon;       // null: no drawer
    std::shared_ptr<Compartir> compartir;      // "Guardar PDF" of the receipt's preview
    // Shows the receipt's preview (with the ticket's number, "Guardar PDF" and
    // "Imprimir") and completes when it is closed; `aviso` tells why the receipt did not
    // print, or is empty. Null: no preview.
    std::function<QCoro::Task<void>(Ticket ticket, QByteArray pdf, QString aviso)> vistaPrevia;
};

class ProcesoCobro {
public:
    ProcesoCobro(EntornoCobro entorno, VentaCobro venta);

    // The charge action of the payment dialog. Throws the error that stopped it (claim
    // call, ticket); completes with Cobrado or YaCobrada otherwise. Calls made while one
    // runs fail at once.
    QCoro::Task<ResultadoCobro> cobrar(EleccionCobro eleccion);

    // The id the ticket of this sale is stored under (made once).
    const std::string &ticketId() const { return ticketId_; }
    // The numbered ticket, once a number was taken.
    const std::optional<Ticket> &numerado() const { return numerado_; }
    const VentaCobro &venta() const { return venta_; }
    bool enCurso() const { return enCurso_; }

private:
    QCoro::Task<ResultadoCobro> cobrarSinGuardia(EleccionCobro eleccion);
    // The charge in one backend transaction; none when another device charged it.
    QCoro::Task<std::optional<Ticket>> cobrarEnUnPaso(const EleccionCobro &eleccion,
                                                      const CajaDelCobro &caja);
    static constexpr int kIntentosCobro = 3;
    QCoro::Task<void> recibo(ResultadoCobro &r, const EleccionCobro &eleccion);

    EntornoCobro entorno_;
    VentaCobro venta_;
    std::string ticketId_;
    std::optional<Ticket> numerado_;
    bool enCurso_ = false;
};

}  // namespace qx

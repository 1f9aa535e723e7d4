#pragma once
// The only writer of new `tickets` rows: a charged sale, the rectifying ticket that
// cancels one, and the link from a ticket to the invoice made from it. A sale is stored
// (verified) first and fingerprinted afterwards; no VeriFactu failure stops a sale.

#include "core/backend/backend.h"
#include "shared/models/numeracion.h"
#include "shared/models/serie_fact.h"
#include "shared/models/ticket.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/repositories/stock.h"
#include "shared/services/verifactu/verifactu_service.h"

#include <QCoro/QCoroTask>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

// The ticket was rectified by another rectification (another sheet or device).
class TicketYaRectificado : public std::runtime_error {
public:
    TicketYaRectificado() : std::runtime_error("Este ticket ya está rectificado.") {}
};

class TicketRepository {
public:
    TicketRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    const std::string &empresaId() const { return empresaId_; }

    // What the payment dialog hands over.
    struct Venta {
        std::optional<std::string> cajaId;
        std::vector<LineaTicket> lineas;
        std::string metodoPago = "efectivo";
        std::optional<std::string> operadorNombre;
        std::optional<SerieFact> serie;
        double cambio = 0;
        double efectivoEntregado = 0;
        double total = 0;
    };

    // The charge of a sale in one backend transaction (cobrar_ticket): the table or
    // order is claimed, the ticket numbered against `id`, stored, added to the till,
    // its stock lowered and its "cobrar" line logged, all or nothing. Called again with
    // the same id after a failure it answers the stored ticket and does nothing twice.
    struct Cobro {
        Venta venta;
        std::optional<std::string> mesaDocId;  // the table claimed, or
        std::optional<std::string> pedidoId;   // the order claimed
        std::optional<std::string> version;    // the kitchen row's version the sale holds
    };
    struct Cobrado {
        bool yaCobrada = false;  // charged on another device: nothing written
        std::optional<Ticket> ticket;
    };
    QCoro::Task<Cobrado> cobrar(Cobro cobro, std::string id);
    // The VeriFactu record of a charged ticket that has none yet (when VeriFactu is on).
    // Never throws: a record that could not be made leaves the ticket "pendiente" for
    // the recovery pass.
    QCoro::Task<Ticket> sellar(Ticket ticket);
    // The recovery pass: every ticket of the company left "pendiente" without its
    // VeriFactu record (a crash, a busy chain) gets it now, oldest first. Answers how
    // many were completed; throws only when they cannot be listed.
    QCoro::Task<int> completarPendientes();

    // Numbers, stores (verified), fingerprints, logs and lowers the stock of a sale;
    // gives the stored ticket, with its VeriFactu record when one was made.
    QCoro::Task<Ticket> crearTicket(Venta venta);

    // crearTicket in its steps, for a charge that may be tried again: `numerar` takes the
    // number (kept against `id`: called again with the same id it answers the same
    // number) and makes the ticket under `id` without storing it; `guardar` stores that
    // very ticket (verified; a repeated write of the same id never makes a second row).
    // A retry keeps the numbered ticket and, before writing again, looks for it with
    // `buscar`: a stored one is only completed.
    QCoro::Task<Ticket> numerar(Venta venta, std::string id);
    QCoro::Task<Ticket> guardar(Ticket numerado);
    // A stored sale is completed by three steps, once: its fingerprint (`sellar`), the
    // operation log and the stock. The fingerprint is written first, so a ticket that has
    // one was completed by an earlier attempt.
    static bool completado(const Ticket &guardado) { return guardado.verifactu.huella.has_value(); }
    // "cobrar" in the operation log, without waiting.
    void registrarCobro(const Ticket &guardado);
    // The "rectificar" line of a stored rectifying ticket of `originalId` in the
    // operation log, written once (OplogService::registrarUnaVez): by the rectification
    // itself, by its repetition, or by the recovery pass when a stop lost it.
    QCoro::Task<bool> anotarRectificacion(const Ticket &rectificativo, std::string originalId);
    // Lowers the stock of the products sold.
    QCoro::Task<void> descontarStock(const Ticket &guardado);
    // The company's ticket with this id, none when there is none. Failures reach the
    // caller.
    QCoro::Task<std::optional<Ticket>> buscar(std::string id);
    // Cancels `ticket` with a rectifying ticket (the "T" counter, negated prices, no
    // options); the stock goes back. The ticket changes from charged to rectified only
    // in one conditional write that records the rectifying ticket's id (`id`; none: a
    // new one), so a ticket is rectified once: when another rectification claimed it
    // first this throws TicketYaRectificado and writes nothing. Safe to retry with the
    // same `id`: a repeated attempt recognises its own claim and row and completes what
    // is missing (the R5 record, the stock given back, keyed by `id`), each once. A
    // failure to give the stock back reaches the caller.
    QCoro::Task<Ticket> crearTicketRectificativo(std::optional<std::string> observaciones,
                                                 Ticket ticket,
                                                 std::optional<std::string> id = std::nullopt);
    // Links the ticket to the invoice made from it.
    QCoro::Task<void> marcarConFactura(std::string ticketId, std::string facturaId);

    QCoro::Task<std::int64_t> siguienteNumero() {
        return consumirNumero(backend_, empresaId_, "tickets");
    }
    // "T" + local year + "/" + four digits.
    static std::string formatearNumero(std::int64_t numero, const QDateTime &momento) {
        return formarNumero("T", numero, momento);
    }
    // productoId -> summed quantity; lines without product left out.
    static std::map<std::string, double> lineasAcantidades(const std::vector<LineaTicket> &lineas) {
        std::map<std::string, double> r;
        for (const auto &l : lineas)
            if (!l.productoId.empty()) r[l.productoId] += l.cantidad;
        return r;
    }

private:
    // The conditional change charged -> rectified under `idRectificativo`; passes when
    // this id already holds the claim.
    QCoro::Task<void> reclamarRectificacion(std::string idOriginal, std::string idRectificativo);
    // The VeriFactu block of a new ticket: computes, puts the record on the ticket,
    // writes it into the row and, once the row holds it, starts the submission. Failures
    // are only printed; the ticket given back keeps the record.
    QCoro::Task<Ticket> fingerprint(Ticket ticket, std::string tipo, bool rectificativa,
                                    std::string textoError);
    // Leaves a ticket without record "pendiente", where the recovery pass finds it.
    QCoro::Task<void> dejarPendiente(const Ticket &ticket);
    // Whether the ticket's row holds this fingerprint (false when it cannot be read).
    QCoro::Task<bool> filaConHuella(std::string id, std::string huella);
    Query porId(const std::string &id) const {
        return Query("tickets").eq("id", id).eq("empresa_id", empresaId_);
    }

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

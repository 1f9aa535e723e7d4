#pragma once
// The ticket history and its two actions on a ticket: the tickets of a period (and the
// series offered), re-reading a ticket before its actions are offered, rectifying it and
// turning it into an invoice.

#include "core/backend/backend.h"
#include "core/util/filtro_periodo.h"
#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/renglones_informe_tickets.h"
#include "shared/models/ticket.h"
#include "shared/repositories/pagina_lista.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qx {

class HistorialTicketsRepository {
public:
    HistorialTicketsRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The years offered by the period filter (never throws).
    QCoro::Task<std::vector<int>> anios(int anioActual);
    // The series of the company's tickets ("T" for a ticket without one), distinct and
    // sorted, read without going through every ticket. A failed read reaches the caller.
    QCoro::Task<std::vector<std::string>> series();
    // One page of the tickets of the period (and series, and number search), newest
    // first. A failed read reaches the caller.
    QCoro::Task<PaginaLista<Ticket>> pagina(FiltroLista filtro, std::optional<PosicionLista> tras,
                                            int tamano = paginas::tamanoPagina);
    // The same page as pagina(), but only what the tickets report prints of each ticket:
    // no ticket or line is made. Rows that do not read are left out and logged.
    QCoro::Task<PaginaLista<RenglonInformeTickets>>
    renglones(FiltroLista filtro, std::optional<PosicionLista> tras, int tamano);
    // How many tickets the whole period holds under the same filters.
    QCoro::Task<long long> contar(FiltroLista filtro);
    // Every ticket the pages of `filtro` hold, read page after page (for the report).
    QCoro::Task<std::vector<Ticket>> todos(FiltroLista filtro);

    // The ticket as stored now, with the id of the rectifying ticket that claimed it;
    // none when the company has no such ticket.
    struct TicketActual {
        Ticket ticket;
        std::optional<std::string> rectificacionId;
    };
    QCoro::Task<std::optional<TicketActual>> releer(std::string id);

    // The concept of a rectification from the sheet, and of one made by a conversion.
    static std::string conceptoRectificacion(const Ticket &ticket);
    static std::string conceptoConversion(const Ticket &ticket);
    // The ids of a conversion, keyed by the ticket's id: its rectifying ticket and its
    // invoice.
    static std::string idRectificativoConversion(const std::string &ticketId);
    static std::string idFacturaConversion(const std::string &ticketId);

    // What the sheet offers for the ticket as re-read. A conversion that began (the
    // ticket claimed by its rectifying ticket) and has no invoice linked yet is offered
    // again, to finish it; no second conversion is ever offered.
    static bool puedeRectificar(const Ticket &ticket);
    static bool puedeFacturar(const TicketActual &actual);
    // A rectification under `idRectificativo` that claimed the ticket and failed before
    // it finished (its stock not given back): the same sheet offers it again, to finish.
    static bool rectificacionPorTerminar(const TicketActual &actual,
                                         const std::string &idRectificativo);

    // Rectifies the ticket under `idRectificativo` (the sheet keeps it for a retry).
    // Throws TicketYaRectificado when another rectification was first. Refunded whole,
    // the ticket frees the workshop jobs it charged (TallerRepository::soltarTicket), so
    // they may be charged again.
    QCoro::Task<Ticket> rectificar(Ticket ticket, std::string idRectificativo);
    // The recovery pass after a crash: every rectification that claimed its ticket and
    // did not finish (no rectifying ticket stored, its stock not given back, or a
    // workshop job still held as charged by the refunded ticket) is
    // finished under the id of its claim, each step only where it is missing. A
    // conversion into an invoice is left to the ticket's sheet, which asks for the
    // client. Returns how many were finished; a failed read reaches the caller. Every
    // stored rectifying ticket of a claimed ticket, a conversion's too, also gets its
    // "rectificar" line in the operation log when a stop lost it.
    QCoro::Task<int> completarRectificaciones();

    // The invoice lines of a ticket: prices without VAT, unit "ud.", the chosen modifiers
    // and the remark as the description; the
    // lines carry the ticket's prices with VAT, so the invoice's breakdown (base, VAT and
    // total by rate) is the ticket's and it adds up to what was paid.
    static std::vector<LineaDocumento> lineasFactura(const std::vector<LineaTicket> &lineas);

    // Turns the ticket into an invoice for `cliente`: rectifying ticket, invoice,
    // collection, link. Keyed by the ticket's id, so a retry after any failure finishes
    // the same conversion: one rectifying ticket, one invoice, the ticket linked once.
    enum class Paso { Rectificativo, Factura, Cobro, Enlace };
    struct Conversion {
        Ticket rectificativo;
        Documento factura;
    };
    QCoro::Task<Conversion> convertirAFactura(Ticket ticket, Cliente cliente);
    // Called after each step (tests inject faults with it).
    std::function<void(Paso)> trasPaso;

private:
    // The "rectificar" lines missing for the rectifying tickets of `originales`
    // (rectifying ticket id → original ticket id) that are stored.
    QCoro::Task<void> completarAnotaciones(std::map<std::string, std::string> originales);
    // The "convertir" lines missing for the invoices of the conversions among them.
    QCoro::Task<void> completarConversiones(std::map<std::string, std::string> originales);
    // Of the rectifying tickets `ids`, the refunds made in the till's open shift that
    // the till does not hold yet (none when the till is closed).
    QCoro::Task<std::set<std::string>> devolucionesFueraDeCaja(std::set<std::string> ids);

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

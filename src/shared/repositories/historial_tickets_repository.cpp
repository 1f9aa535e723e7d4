#include "shared/repositories/historial_tickets_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/periodo_repository.h"
#include "shared/repositories/stock.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/services/log_service.h"

#include <QDebug>

#include <algorithm>
#include <set>

namespace qx {

namespace {

// The namespace of the ids a conversion derives from its ticket's id.
constexpr const char *kEspacioConversion = "5b0f7c3e-2a41-4d6e-9c8b-3f1e7a9d2c40";

PeriodoRepository::Tabla tablaTickets() { return {"tickets", "fecha_hora", std::nullopt}; }

}  // namespace

QCoro::Task<std::vector<int>> HistorialTicketsRepository::anios(int anioActual) {
    PeriodoRepository periodo(backend_, empresaId_, tablaTickets());
    co_return co_await periodo.anios(anioActual);
}

QCoro::Task<std::vector<std::string>> HistorialTicketsRepository::series() {
    Query q("tickets", "serie");
    q.eq("empresa_id", empresaId_);
    const Json filas = co_await backend_.select(std::move(q));
    std::set<std::string> distintas;
    for (const Json &f : filas) {
        const Json s = f.value("serie", Json());
        distintas.insert(s.is_string() ? s.get<std::string>() : std::string("T"));
    }
    co_return std::vector<std::string>(distintas.begin(), distintas.end());
}

QCoro::Task<std::vector<Ticket>>
HistorialTicketsRepository::cargar(LimitesPeriodo limites, std::optional<std::string> serie) {
    PeriodoRepository periodo(backend_, empresaId_, tablaTickets());
    Query q("tickets");
    if (serie) q.eq("serie", *serie);
    periodo.acotar(q, limites);
    const Json filas = co_await backend_.select(std::move(q));
    co_return Ticket::fromRows(filas);
}

QCoro::Task<std::optional<HistorialTicketsRepository::TicketActual>>
HistorialTicketsRepository::releer(std::string id) {
    Query q("tickets");
    q.eq("id", id).eq("empresa_id", empresaId_).limitTo(1);
    const Json filas = co_await backend_.select(std::move(q));
    if (filas.empty()) co_return std::nullopt;
    TicketActual a;
    a.ticket = Ticket::fromRow(filas.at(0));
    const Json r = filas.at(0).value("rectificacion_id", Json());
    if (r.is_string()) a.rectificacionId = r.get<std::string>();
    co_return a;
}

std::string HistorialTicketsRepository::conceptoRectificacion(const Ticket &ticket) {
    return "Ticket rectificativo de ticket Nº: " + ticket.numero;
}

std::string HistorialTicketsRepository::conceptoConversion(const Ticket &ticket) {
    return conceptoRectificacion(ticket) + " — Convertido a factura";
}

std::string HistorialTicketsRepository::idRectificativoConversion(const std::string &ticketId) {
    return uuidV5(kEspacioConversion, "rectificativo:" + ticketId);
}

std::string HistorialTicketsRepository::idFacturaConversion(const std::string &ticketId) {
    return uuidV5(kEspacioConversion, "factura:" + ticketId);
}

bool HistorialTicketsRepository::puedeRectificar(const Ticket &t) {
    return t.estado == EstadoTicket::cobrado && t.total > 0;
}

bool HistorialTicketsRepository::puedeFacturar(const TicketActual &a) {
    const Ticket &t = a.ticket;
    if (t.facturaId) return false;
    if (t.estado == EstadoTicket::cobrado) return t.total > 0;
    // A conversion that began and did not finish.
    return t.estado == EstadoTicket::rectificado &&
           a.rectificacionId == idRectificativoConversion(t.id);
}

bool HistorialTicketsRepository::rectificacionPorTerminar(const TicketActual &a,
                                                          const std::string &id) {
    return a.ticket.estado == EstadoTicket::rectificado && a.rectificacionId == id;
}

QCoro::Task<Ticket> HistorialTicketsRepository::rectificar(Ticket ticket, std::string id) {
    TicketRepository tickets(backend_, empresaId_);
    std::optional<std::string> concepto = conceptoRectificacion(ticket);
    co_return co_await tickets.crearTicketRectificativo(std::move(concepto), std::move(ticket),
                                                        std::move(id));
}

std::vector<LineaDocumento>
HistorialTicketsRepository::lineasFactura(const std::vector<LineaTicket> &lineas) {
    std::vector<LineaDocumento> r;
    r.reserve(lineas.size());
    for (const LineaTicket &l : lineas) {
        LineaDocumento d;
        d.productoId = l.productoId;
        d.nombre = l.nombre;
        d.descripcion = l.observacion;
        d.precio = l.precio / (l.iva / 100.0 + 1.0);
        d.cantidad = l.cantidad;
        d.descuento = 0;
        d.iva = l.iva;
        d.unidad = "ud.";
        r.push_back(std::move(d));
    }
    return r;
}

QCoro::Task<HistorialTicketsRepository::Conversion>
HistorialTicketsRepository::convertirAFactura(Ticket ticket, Cliente cliente) {
    TicketRepository tickets(backend_, empresaId_);
    DocumentoRepository documentos(backend_, empresaId_);
    const std::string idRect = idRectificativoConversion(ticket.id);
    const std::string idFactura = idFacturaConversion(ticket.id);

    // The ticket as stored: a finished conversion is not made again.
    std::optional<TicketActual> actual = co_await releer(ticket.id);
    if (!actual) throw std::runtime_error("El ticket ya no existe.");
    if (actual->ticket.facturaId && *actual->ticket.facturaId != idFactura)
        throw std::runtime_error("Este ticket ya tiene una factura.");
    const Ticket original = actual->ticket;

    Conversion c;
    std::optional<std::string> concepto = conceptoConversion(original);
    c.rectificativo =
        co_await tickets.crearTicketRectificativo(std::move(concepto), original, idRect);
    if (trasPaso) trasPaso(Paso::Rectificativo);

    std::optional<Documento> ya = co_await documentos.buscarPorId(idFactura);
    if (ya) {
        c.factura = std::move(*ya);
    } else {
        DocumentoRepository::Opciones o;
        o.id = idFactura;
        std::optional<std::string> notas = "Generada desde ticket " + original.numero;
        c.factura =
            co_await documentos.crear(std::move(cliente), lineasFactura(original.lineas),
                                      std::move(notas), TipoDocumento::factura, std::move(o));
    }
    // The invoice's stock, keyed by its id: done by the invoice's creation, or still
    // missing when a retry found the invoice an earlier attempt stored.
    std::map<std::string, double> vendidas = TicketRepository::lineasAcantidades(original.lineas);
    co_await moverStockDeRegistro(backend_, std::move(vendidas), empresaId_, c.factura.id, false);
    if (trasPaso) trasPaso(Paso::Factura);

    co_await documentos.marcarCobro(c.factura.id, EstadoCobro::cobrado, original.fechaHora,
                                    original.metodoPago, original.total);
    c.factura.estadoCobro = EstadoCobro::cobrado;
    if (trasPaso) trasPaso(Paso::Cobro);

    if (!original.facturaId) co_await tickets.marcarConFactura(original.id, c.factura.id);
    if (trasPaso) trasPaso(Paso::Enlace);
    co_return c;
}

}  // namespace qx

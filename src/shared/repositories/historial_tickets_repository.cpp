/*
 * Reads the company's tickets by page, count or id, and runs the actions that follow a sale:
 * refund, conversion into an invoice, and the pass that finishes refunds cut short. The actions
 * are chains of separate backend writes, so each can stop halfway. What lets them resume is the
 * id: the rectifying ticket's id is stored on the original as its claim, and a conversion derives
 * both its ids from the ticket's. Repeating a call under the same id continues the work. The
 * recovery pass first collects what is already done, then calls rectificar again where something
 * is lacking, and completes the operation log last.
 */
#include "shared/repositories/historial_tickets_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "shared/models/caja_state.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/filas.h"
#include "shared/repositories/caja_repository.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/periodo_repository.h"
#include "shared/repositories/stock.h"
#include "shared/repositories/taller_repository.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/services/log_service.h"
#include "shared/services/oplog_service.h"

#include <QDebug>

#include <algorithm>
#include <map>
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
    Json params = Json::object();
    params["p_empresa_id"] = empresaId_;
    auto llamada = backend_.rpc("series_tickets", std::move(params));
    const Json series = co_await std::move(llamada);
    std::set<std::string> distintas;
    // A reply that is no array gives an empty list, not an error. As an example, ["B", null, "B"]
    // becomes B, T.
    if (series.is_array())
        for (const Json &s : series)
            distintas.insert(s.is_string() ? s.get<std::string>() : std::string("T"));
    co_return std::vector<std::string>(distintas.begin(), distintas.end());
}

namespace {

// One page of the company's tickets as the page procedure `funcion` gives it, its rows
// read by `leer`.
template <typename T, typename Lector>
QCoro::Task<PaginaLista<T>> paginaTickets(Backend &backend, const char *funcion, Json parametros,
                                          int tamano, Lector leer) {
    auto llamada = backend.rpc(funcion, std::move(parametros));
    const Json r = co_await std::move(llamada);
    // An object without "filas" reads as an empty page; a reply that is no object makes value()
    // throw, and the error reaches whoever awaits the page.
    const Json filas = r.value("filas", Json::array());
    PaginaLista<T> p;
    p.filas = leer(filas);
    // The next position is worked out from the raw rows and not from p.filas, so a row that `leer`
    // left out still counts in where the next page starts.
    p.siguiente = paginas::siguienteTras(filas, "fecha_hora", tamano);
    co_return p;
}

}  // namespace

QCoro::Task<PaginaLista<Ticket>>
HistorialTicketsRepository::pagina(FiltroLista filtro, std::optional<PosicionLista> tras,
                                   int tamano) {
    // This function is no coroutine: it builds the parameters from filtro and tras before it
    // returns the task, so the task holds no reference to either of them.
    return paginaTickets<Ticket>(backend_, "pagina_tickets",
                                 paginas::parametrosPagina(empresaId_, filtro, tras, tamano),
                                 tamano, [](const Json &filas) { return Ticket::fromRows(filas); });
}

QCoro::Task<PaginaLista<RenglonInformeTickets>>
HistorialTicketsRepository::renglones(FiltroLista filtro, std::optional<PosicionLista> tras,
                                      int tamano) {
    Json parametros = paginas::parametrosPagina(empresaId_, filtro, tras, tamano);
    // Apart from this key the call sends the same filter, position and size as pagina().
    parametros.erase("p_contar");
    return paginaTickets<RenglonInformeTickets>(
        backend_, "renglones_tickets", std::move(parametros), tamano, [](const Json &filas) {
            return leerFilas(filas, "tickets", &RenglonInformeTickets::fromRow);
        });
}

QCoro::Task<long long> HistorialTicketsRepository::contar(FiltroLista filtro) {
    // Counts through the procedure that serves the pages, so the filters mean the same in both. It
    // asks for a page of one row from the start, with the count switched on; a reply without a
    // count gives 0.
    auto llamada = backend_.rpc(
        "pagina_tickets", paginas::parametrosPagina(empresaId_, filtro, std::nullopt, 1, true));
    const Json r = co_await std::move(llamada);
    co_return paginas::cantidadDe(r).value_or(0);
}

QCoro::Task<std::vector<Ticket>> HistorialTicketsRepository::todos(FiltroLista filtro) {
    std::vector<Ticket> r;
    std::optional<PosicionLista> tras;
    // The first round has no position and so reads from the start; each later one starts after the
    // page before it, until a page names no next position. An error in any page discards what was
    // gathered, so the caller gets the whole list or none.
    do {
        auto lectura = pagina(filtro, tras, paginas::tamanoLectura);
        PaginaLista<Ticket> p = co_await std::move(lectura);
        r.insert(r.end(), std::make_move_iterator(p.filas.begin()),
                 std::make_move_iterator(p.filas.end()));
        tras = std::move(p.siguiente);
    } while (tras);
    co_return r;
}

QCoro::Task<std::optional<HistorialTicketsRepository::TicketActual>>
HistorialTicketsRepository::releer(std::string id) {
    Query q("tickets");
    // The company is part of the filter, so the id of another company's ticket gives none, just
    // like an id that does not exist.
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

// A version 5 UUID depends only on the namespace and the text, so every attempt on a ticket gets
// the same id. The prefix keeps this id apart from the invoice's. Changing the namespace or a
// prefix would stop conversions already begun from being recognised.
std::string HistorialTicketsRepository::idRectificativoConversion(const std::string &ticketId) {
    return uuidV5(kEspacioConversion, "rectificativo:" + ticketId);
}

std::string HistorialTicketsRepository::idFacturaConversion(const std::string &ticketId) {
    return uuidV5(kEspacioConversion, "factura:" + ticketId);
}

// A total of zero or below is refused, so a rectifying ticket with its negative total cannot
// itself be rectified from here.
bool HistorialTicketsRepository::puedeRectificar(const Ticket &t) {
    return t.estado == EstadoTicket::cobrado && t.total > 0;
}

// The link to an invoice is tested first because it rules out the other cases. For a rectified
// ticket the claim decides: a plain refund left another id there, and an absent claim never equals
// the derived one.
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

// Works in a fixed order: rectifying ticket, till, workshop jobs. An error stops the steps after
// it, and completarRectificaciones later finds the gap and calls this again with the same id, so
// every step here must stand being repeated.
QCoro::Task<Ticket> HistorialTicketsRepository::rectificar(Ticket ticket, std::string id) {
    TicketRepository tickets(backend_, empresaId_);
    // The id and the concept are taken now because the ticket is moved into the next call.
    const std::string original = ticket.id;
    std::optional<std::string> concepto = conceptoRectificacion(ticket);
    Ticket r = co_await tickets.crearTicketRectificativo(std::move(concepto), std::move(ticket),
                                                         std::move(id));
    // The money handed back leaves the till by the ticket's method, once per rectifying
    // ticket however often this is repeated.
    if (r.total < 0)
        co_await CajaRepository(backend_, empresaId_).sumarVenta(r.total, r.metodoPago, r.id);
    // Refunded whole, the ticket no longer charges the workshop jobs it charged: each may
    // be charged again. A conversion to an invoice (convertirAFactura) keeps them charged.
    co_await TallerRepository(backend_, empresaId_).soltarTicket(original);
    co_return r;
}

namespace {

// The values of `columna` in `filas` that are text.
std::set<std::string> textosDeColumnaHistorial(const Json &filas, const char *columna) {
    // Rows where the column is absent, null or not text are passed over, and repeated values
    // collapse into one.
    std::set<std::string> r;
    for (const Json &f : filas) {
        const Json v = f.value(columna, Json());
        if (v.is_string()) r.insert(v.get<std::string>());
    }
    return r;
}

Json listaJsonHistorial(const std::set<std::string> &valores) {
    // Starting from an array makes an empty set give [] and not null. The callers here still test
    // for emptiness before they filter with the list.
    Json r = Json::array();
    for (const std::string &v : valores) r.push_back(v);
    return r;
}

}  // namespace

// Narrows the ids in three reads: the till's state, the refunds dated in its open shift, and the
// ones among them that caja_tickets already lists. What is left still has to be taken out of the
// till.
QCoro::Task<std::set<std::string>>
HistorialTicketsRepository::devolucionesFueraDeCaja(std::set<std::string> ids) {
    std::set<std::string> faltan;
    if (ids.empty()) co_return faltan;
    Query qc("cajas", "abierta, abierta_en");
    qc.eq("empresa_id", empresaId_).limitTo(1);
    const Json cajas = co_await backend_.select(std::move(qc));
    // A company with no row in cajas counts as having a closed till.
    const CajaState caja = cajas.empty() ? CajaState::cerrada() : CajaState::fromRow(cajas.at(0));
    if (!caja.abierta || !caja.abiertaEn) co_return faltan;
    Query qt("tickets", "id, total, fecha_hora");
    qt.eq("empresa_id", empresaId_).in("id", listaJsonHistorial(ids));
    for (const Json &f : co_await backend_.select(std::move(qt))) {
        // Only id, total and fecha_hora were selected, so no other field of t means anything. The
        // opening moment itself belongs to the shift: with a till opened at 09:00, a refund at
        // 09:00 counts and one at 08:59 does not.
        const Ticket t = Ticket::fromRow(f);
        // Only refunds of the shift that is open: older ones belong to closed shifts.
        if (t.total < 0 && t.fechaHora.toUTC() >= caja.abiertaEn->toUTC()) faltan.insert(t.id);
    }
    if (faltan.empty()) co_return faltan;
    Query qa("caja_tickets", "ticket_id");
    qa.eq("empresa_id", empresaId_).in("ticket_id", listaJsonHistorial(faltan));
    for (const std::string &id :
         textosDeColumnaHistorial(co_await backend_.select(std::move(qa)), "ticket_id"))
        faltan.erase(id);
    co_return faltan;
}

// Gathers the state of all claimed tickets with a few bulk reads, then repeats rectificar only for
// those that lack a step. One pass looks at no more than 1000 rectified tickets.
QCoro::Task<int> HistorialTicketsRepository::completarRectificaciones() {
    // Tickets claimed by a plain rectification (a conversion's claim has its own id).
    Query q("tickets");
    q.eq("empresa_id", empresaId_)
        .eq("estado", std::string(texto(EstadoTicket::rectificado)))
        .orderBy("fecha_hora", false)
        .limitTo(1000);
    const Json filas = co_await backend_.select(std::move(q));
    std::vector<std::pair<Ticket, std::string>> reclamados;
    std::set<std::string> ids, productos;
    std::map<std::string, std::string> originales;
    for (const Json &f : filas) {
        const Json r = f.value("rectificacion_id", Json());
        if (!r.is_string()) continue;
        Ticket t = Ticket::fromRow(f);
        const std::string id = r.get<std::string>();
        // Recorded before the conversion test below, because the operation log is completed for
        // conversions too, while the repairs take plain rectifications only.
        originales[id] = t.id;
        if (id == idRectificativoConversion(t.id)) continue;
        ids.insert(id);
        for (const LineaTicket &l : t.lineas)
            if (!l.productoId.empty()) productos.insert(l.productoId);
        reclamados.emplace_back(std::move(t), id);
    }
    // Even with nothing to repair, a stored rectifying ticket may lack its line in the operation
    // log.
    if (reclamados.empty()) {
        co_await completarAnotaciones(std::move(originales));
        co_return 0;
    }

    // What is already done: the rectifying tickets stored, the products that keep stock,
    // the stock each rectifying ticket gave back and the refunds the open till holds.
    Query guardados("tickets", "id");
    guardados.eq("empresa_id", empresaId_).in("id", listaJsonHistorial(ids));
    const std::set<std::string> hay =
        textosDeColumnaHistorial(co_await backend_.select(std::move(guardados)), "id");
    const std::set<std::string> sinCaja = co_await devolucionesFueraDeCaja(hay);
    // The workshop jobs a refunded ticket still holds as charged.
    std::set<std::string> refundidos;
    // The jobs are looked up by the original ticket, which charged them, and not by the rectifying
    // one.
    for (const auto &[original, id] : reclamados) refundidos.insert(original.id);
    const std::set<std::string> enlazados =
        co_await TallerRepository(backend_, empresaId_).ticketsEnlazados(std::move(refundidos));
    // Only these products are expected to show a stock movement. Without this filter a line whose
    // product keeps no stock would look unfinished on every pass.
    std::set<std::string> conStock;
    if (!productos.empty()) {
        Query p("productos", "id");
        p.eq("empresa_id", empresaId_)
            .eq("control_stock", true)
            .in("id", listaJsonHistorial(productos));
        conStock = textosDeColumnaHistorial(co_await backend_.select(std::move(p)), "id");
    }
    // Maps a rectifying ticket's id to the products that have a movement under it. Only the
    // presence of a movement is noted, not its quantity.
    std::map<std::string, std::set<std::string>> devuelto;
    if (!hay.empty()) {
        Query m("stock_movimientos", "referencia, producto_id");
        m.eq("empresa_id", empresaId_).in("referencia", listaJsonHistorial(hay));
        for (const Json &f : co_await backend_.select(std::move(m))) {
            const Json r = f.value("referencia", Json()), p = f.value("producto_id", Json());
            if (r.is_string() && p.is_string())
                devuelto[r.get<std::string>()].insert(p.get<std::string>());
        }
    }

    int hechas = 0;
    for (auto &[original, id] : reclamados) {
        // The first two sets hold rectifying ids and the third holds original ids, so the keys
        // must not be swapped.
        bool falta = !hay.count(id) || sinCaja.count(id) || enlazados.count(original.id);
        // With products A and B both keeping stock and a movement only for A, B marks the ticket
        // as unfinished.
        for (const LineaTicket &l : original.lineas)
            if (conStock.count(l.productoId) && !devuelto[id].count(l.productoId)) falta = true;
        if (!falta) continue;
        // Caught per ticket, so one that fails does not hold back the rest. It is not counted, and
        // a later pass will find it lacking again.
        try {
            // rectificar takes copies, which leaves the original's number intact for the warning
            // below.
            co_await rectificar(original, id);
            ++hechas;
        } catch (const std::exception &e) {
            qCWarning(lcVerifactu).noquote()
                << "No se pudo terminar la rectificación del ticket"
                << QString::fromStdString(original.numero) << ":" << QString::fromUtf8(e.what());
        }
    }
    if (hechas > 0) qCInfo(lcVerifactu).noquote() << "Rectificaciones terminadas:" << hechas;
    // Runs after the repairs so that rectifying tickets stored just now are found as well.
    co_await completarAnotaciones(std::move(originales));
    co_return hechas;
}

QCoro::Task<void>
HistorialTicketsRepository::completarConversiones(std::map<std::string, std::string> originales) {
    std::map<std::string, std::string> facturas;  // invoice id → ticket id
    // A claim equal to the id derived from its own ticket marks a conversion; the invoice's id is
    // then derived from the same ticket, with no read.
    for (const auto &[id, original] : originales)
        if (id == idRectificativoConversion(original))
            facturas[idFacturaConversion(original)] = original;
    if (facturas.empty()) co_return;
    DocumentoRepository documentos(backend_, empresaId_);
    std::set<std::string> ids;
    for (const auto &[factura, ticket] : facturas) ids.insert(factura);
    const std::set<std::string> anotadas = co_await documentos.anotados("convertir", ids);
    for (const auto &[factura, ticket] : facturas) {
        if (anotadas.count(factura)) continue;
        const std::optional<Documento> d = co_await documentos.buscarPorId(factura);
        // The conversion stopped before its invoice was stored, so there is nothing to note yet.
        if (!d) continue;
        Json extra = Json::object();
        // The same extra that convertirAFactura writes, so a line recovered here carries the
        // ticket's id too.
        extra["ticket_id"] = ticket;
        co_await documentos.anotar("convertir", *d, std::move(extra));
    }
}

QCoro::Task<void>
HistorialTicketsRepository::completarAnotaciones(std::map<std::string, std::string> originales) {
    if (originales.empty()) co_return;
    // Passed as a copy, since the map is needed again below.
    co_await completarConversiones(originales);
    std::set<std::string> ids;
    for (const auto &[id, original] : originales) ids.insert(id);
    const std::set<std::string> anotados =
        co_await OplogService::registrados(backend_, empresaId_, "rectificar", ids);
    for (const std::string &id : anotados) ids.erase(id);
    if (ids.empty()) co_return;
    // Selecting by id also drops the claims whose rectifying ticket was never stored: they return
    // no row and get no line.
    Query q("tickets", "id, numero, total");
    q.eq("empresa_id", empresaId_).in("id", listaJsonHistorial(ids));
    const Json guardados = co_await backend_.select(std::move(q));
    TicketRepository tickets(backend_, empresaId_);
    for (const Json &f : guardados) {
        // A partial ticket with only id, number and total filled in; anotarRectificacion gets
        // nothing else from the row. A null number or total falls back to empty text or 0, where a
        // direct get would throw.
        Ticket r;
        r.id = f.value("id", Json("")).get<std::string>();
        r.numero = f.value("numero", Json("")).is_string() ? f.at("numero").get<std::string>() : "";
        r.total = f.value("total", Json(0.0)).is_number() ? f.at("total").get<double>() : 0.0;
        co_await tickets.anotarRectificacion(r, originales[r.id]);
    }
}

namespace {

// The chosen modifiers and the remark of a ticket line, as the invoice line's description.
std::optional<std::string> descripcionDeLinea(const LineaTicket &l) {
    // Options come first and the remark last: "sin hielo" and "doble" with the remark "para
    // llevar" give "sin hielo · doble · para llevar".
    std::string r;
    for (const std::string &o : l.opciones) r += (r.empty() ? "" : " · ") + o;
    if (l.observacion && !l.observacion->empty()) r += (r.empty() ? "" : " · ") + *l.observacion;
    // With nothing to join, the remark goes back as it came, so an absent one stays absent and an
    // empty one stays empty.
    if (r.empty()) return l.observacion;
    return r;
}

}  // namespace

std::vector<LineaDocumento>
HistorialTicketsRepository::lineasFactura(const std::vector<LineaTicket> &lineas) {
    std::vector<LineaDocumento> r;
    r.reserve(lineas.size());
    for (const LineaTicket &l : lineas) {
        LineaDocumento d;
        d.productoId = l.productoId;
        d.nombre = l.nombre;
        d.descripcion = descripcionDeLinea(l);
        // Only the price with VAT is set here. The net prices are written after the loop, over all
        // the lines together, so that step must stay last.
        d.precioConIva = l.precio;
        d.cantidad = l.cantidad;
        d.descuento = 0;
        d.iva = l.iva;
        d.unidad = "ud.";
        r.push_back(std::move(d));
    }
    // The invoice carries the ticket's breakdown; its net prices add up to the bases.
    DesgloseIva::escribirPreciosNetos(r);
    return r;
}

// Of the ticket passed in only the id is used; amounts, lines and dates come from the stored one.
// The steps run from rectifying ticket to link, and a retry goes through them again from the
// start.
QCoro::Task<HistorialTicketsRepository::Conversion>
HistorialTicketsRepository::convertirAFactura(Ticket ticket, Cliente cliente) {
    TicketRepository tickets(backend_, empresaId_);
    DocumentoRepository documentos(backend_, empresaId_);
    const std::string idRect = idRectificativoConversion(ticket.id);
    const std::string idFactura = idFacturaConversion(ticket.id);

    // The ticket as stored: a finished conversion is not made again.
    std::optional<TicketActual> actual = co_await releer(ticket.id);
    if (!actual) throw std::runtime_error("El ticket ya no existe.");
    // A link to this conversion's own invoice is let through, so repeating a finished conversion
    // ends normally instead of throwing.
    if (actual->ticket.facturaId && *actual->ticket.facturaId != idFactura)
        throw std::runtime_error("Este ticket ya tiene una factura.");
    const Ticket original = actual->ticket;

    Conversion c;
    std::optional<std::string> concepto = conceptoConversion(original);
    // Calls the ticket repository directly and not rectificar, which would also take the money out
    // of the till and free the workshop jobs. Here the sale stands and only its document changes.
    c.rectificativo =
        co_await tickets.crearTicketRectificativo(std::move(concepto), original, idRect);
    if (trasPaso) trasPaso(Paso::Rectificativo);

    // Looked up before creating, so a retry keeps the stored invoice. The client given on that
    // retry is then not used.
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
    // The rectifying ticket gave the goods back and the invoice takes them again: for 2 units
    // sold, +2 and then -2 leave the stock as the sale left it.
    co_await moverStockDeRegistro(backend_, std::move(vendidas), empresaId_, c.factura.id, false);
    Json extra = Json::object();
    extra["ticket_id"] = original.id;
    co_await documentos.anotar("convertir", c.factura, std::move(extra));
    if (trasPaso) trasPaso(Paso::Factura);

    // The invoice is marked as collected with the ticket's own date, method and total, because the
    // money came in with the sale and not now.
    co_await documentos.marcarCobro(c.factura.id, EstadoCobro::cobrado, original.fechaHora,
                                    original.metodoPago, original.total);
    // marcarCobro gets only the id, so the copy returned to the caller is updated by hand.
    c.factura.estadoCobro = EstadoCobro::cobrado;
    if (trasPaso) trasPaso(Paso::Cobro);

    // The link goes last because puedeFacturar refuses a ticket that has one: written earlier, it
    // would hide a conversion whose collection was still missing. A retry that finds the link
    // skips the write.
    if (!original.facturaId) co_await tickets.marcarConFactura(original.id, c.factura.id);
    if (trasPaso) trasPaso(Paso::Enlace);
    co_return c;
}

}  // namespace qx

#include "shared/procesos/proceso_cobro.h"

#include "core/backend/error_transitorio.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "shared/models/venta_tpv.h"
#include "shared/services/write_verifier.h"

#include <QDebug>

#include <stdexcept>

namespace qx {

namespace {

// Started without waiting; its failure is only logged.
QCoro::Task<void> abrirCajonSinEsperar(std::shared_ptr<CajonService> cajon,
                                       std::optional<QString> impresora) {
    try {
        co_await cajon->abrir(std::move(impresora));
    } catch (const std::exception &e) {
        qCWarning(lcCobro).noquote() << "No se pudo abrir el cajón:" << QString::fromUtf8(e.what());
    }
}

}  // namespace

ProcesoCobro::ProcesoCobro(EntornoCobro entorno, VentaCobro venta)
    : entorno_(std::move(entorno)), venta_(std::move(venta)), ticketId_(nuevoUuid()) {
    if (!entorno_.repositorios) throw std::invalid_argument("ProcesoCobro sin repositorios");
}

QCoro::Task<ResultadoCobro> ProcesoCobro::cobrar(EleccionCobro eleccion) {
    if (enCurso_) throw std::runtime_error("El cobro ya está en curso");
    enCurso_ = true;
    std::exception_ptr fallo;
    ResultadoCobro r;
    try {
        r = co_await cobrarSinGuardia(std::move(eleccion));
    } catch (...) {
        fallo = std::current_exception();
    }
    enCurso_ = false;
    if (fallo) std::rethrow_exception(fallo);
    co_return r;
}

QCoro::Task<ResultadoCobro> ProcesoCobro::cobrarSinGuardia(EleccionCobro eleccion) {
    ResultadoCobro r;
    CajaDelCobro caja;
    if (entorno_.caja) caja = co_await entorno_.caja();

    Ticket ticket;
    if (entorno_.empresaId.empty()) {
        ticket = co_await crearTicket(eleccion, caja);
    } else {
        std::optional<Ticket> cobrado = co_await cobrarEnUnPaso(eleccion, caja);
        if (!cobrado) {
            r.fin = ResultadoCobro::Fin::YaCobrada;
            co_return r;
        }
        numerado_ = *cobrado;
        // The VeriFactu record comes after the commit; one that cannot be made now
        // leaves the ticket "pendiente" for the recovery pass.
        ticket = co_await entorno_.repositorios->tickets(entorno_.empresaId).sellar(*cobrado);
    }
    numerado_ = ticket;
    r.fin = ResultadoCobro::Fin::Cobrado;
    r.ticket = ticket;

    // Receipt, then drawer.
    co_await recibo(r, eleccion);
    co_return r;
}

QCoro::Task<std::optional<Ticket>> ProcesoCobro::cobrarEnUnPaso(const EleccionCobro &eleccion,
                                                                const CajaDelCobro &caja) {
    using namespace std::chrono_literals;
    TicketRepository tickets = entorno_.repositorios->tickets(entorno_.empresaId);
    TicketRepository::Cobro cobro;
    cobro.venta.cajaId = caja.cajaId;
    cobro.venta.lineas = lineasTicket(venta_.lineas);
    cobro.venta.metodoPago = eleccion.metodo;
    cobro.venta.operadorNombre = caja.operadorNombre;
    cobro.venta.serie = eleccion.serie;
    cobro.venta.total = venta_.total;
    cobro.venta.efectivoEntregado = eleccion.efectivoEntregado;
    cobro.venta.cambio = eleccion.cambio;
    if (venta_.mesa)
        cobro.mesaDocId = venta_.mesa->docId();
    else if (venta_.pedido)
        cobro.pedidoId = venta_.pedido->id;
    if (cobro.mesaDocId || cobro.pedidoId) cobro.version = venta_.versionCocina;

    for (int intento = 1;; ++intento) {
        std::exception_ptr fallo;
        try {
            TicketRepository::Cobro copia = cobro;
            const TicketRepository::Cobrado c =
                co_await tickets.cobrar(std::move(copia), ticketId_);
            if (c.yaCobrada) co_return std::nullopt;
            co_return c.ticket;
        } catch (const BackendError &e) {
            // A lost answer, a timeout or a busy database: the call is keyed by the
            // ticket's id, so trying again never charges twice.
            if (!errorTransitorio(e) || intento >= kIntentosCobro) throw;
            qCInfo(lcCobro).noquote()
                << "El cobro no obtuvo respuesta; se repite:" << QString::fromUtf8(e.what());
        }
        co_await Clock::actual().esperar(intento == 1 ? 500ms : 1000ms * (intento - 1));
    }
}

QCoro::Task<Ticket> ProcesoCobro::crearTicket(const EleccionCobro &eleccion,
                                              const CajaDelCobro &caja) {
    TicketRepository tickets = entorno_.repositorios->tickets(entorno_.empresaId);
    // An earlier attempt may have stored the ticket although it was told otherwise (a
    // lost answer, a read-back that failed): it is looked for before anything is
    // written again, and a stored one is only completed.
    if (numerado_ && intentoFallido_) {
        std::optional<Ticket> guardado = co_await tickets.buscar(ticketId_);
        if (guardado) {
            qCInfo(lcCobro).noquote() << "El ticket" << QString::fromStdString(guardado->numero)
                                      << "ya estaba guardado; no se repite";
            Ticket completo = co_await completarVenta(tickets, std::move(*guardado));
            numerado_ = completo;
            co_return completo;
        }
    }
    const std::optional<std::string> serie =
        eleccion.serie ? std::optional<std::string>(eleccion.serie->id) : std::nullopt;
    if (!numerado_ || serie != serieNumerada_) {
        // The number is taken once, against the ticket's id (a numbering call whose
        // answer was lost answers the same number when made again); only a change of
        // series (a ticket not stored yet) takes another.
        TicketRepository::Venta v;
        v.cajaId = caja.cajaId;
        v.lineas = lineasTicket(venta_.lineas);
        v.metodoPago = eleccion.metodo;
        v.operadorNombre = caja.operadorNombre;
        v.serie = eleccion.serie;
        v.total = venta_.total;
        numerado_ = co_await tickets.numerar(std::move(v), ticketId_);
        serieNumerada_ = serie;
    }
    // What the assistant may have changed between attempts goes on the same ticket.
    Ticket t = *numerado_;
    t.metodoPago = eleccion.metodo;
    t.efectivoEntregado = eleccion.efectivoEntregado;
    t.cambio = eleccion.cambio;
    numerado_ = t;
    t = co_await tickets.guardar(std::move(t));
    co_return co_await completarVenta(tickets, std::move(t));
}

QCoro::Task<Ticket> ProcesoCobro::completarVenta(TicketRepository &tickets, Ticket t) {
    if (TicketRepository::completado(t)) co_return t;  // by an earlier attempt
    t = co_await tickets.sellar(std::move(t));         // fingerprint and submission
    tickets.registrarCobro(t);                         // operation log
    co_await tickets.descontarStock(t);                // stock
    co_return t;
}

QCoro::Task<void> ProcesoCobro::recibo(ResultadoCobro &r, const EleccionCobro &eleccion) {
    const TenantConfig config = entorno_.config ? entorno_.config() : TenantConfig{};
    const Ticket &ticket = *r.ticket;
    const bool conNombre = config.impresoraNombre && !config.impresoraNombre->empty();
    bool mostrarPrevia = true;
    if (venta_.impresoraActiva && conNombre && entorno_.impresora) {
        try {
            const ResultadoImpresion impreso =
                co_await entorno_.impresora->imprimir(ticket, config);
            r.reciboImpreso = impreso.impreso;
            r.archivoRecibo = impreso.archivo;
            if (!impreso.impreso)
                r.avisoRecibo = impreso.aviso.isEmpty()
                                    ? QStringLiteral("El ticket no se ha impreso.")
                                    : impreso.aviso;
        } catch (const std::exception &e) {
            r.avisoRecibo =
                QStringLiteral("El ticket no se ha impreso: ") + QString::fromUtf8(e.what());
        }
        mostrarPrevia = !r.reciboImpreso;
    }
    if (mostrarPrevia && entorno_.impresora && entorno_.vistaPrevia) {
        // The preview (also of a receipt that did not print, with the reason) offers
        // printing it again.
        try {
            const QByteArray pdf = co_await entorno_.impresora->generarPdfBytes(ticket, config);
            co_await entorno_.vistaPrevia(ticket, pdf, r.avisoRecibo);
        } catch (const std::exception &e) {
            qCWarning(lcCobro).noquote()
                << "No se pudo mostrar el ticket:" << QString::fromUtf8(e.what());
        }
    }
    if (eleccion.metodo == "efectivo" && config.tpvCajon && entorno_.cajon) {
        const std::optional<QString> nombre =
            config.impresoraNombre
                ? std::optional<QString>(QString::fromStdString(*config.impresoraNombre))
                : std::nullopt;
        sinEsperar(abrirCajonSinEsperar(entorno_.cajon, nombre));
        r.cajonPedido = true;
    }
}

}  // namespace qx

/*
 * Runs one sale through the charge, the VeriFactu sealing, the receipt and the drawer. cobrar()
 * holds the in-progress flag around cobrarSinGuardia(), which reads the till, charges through
 * cobrarEnUnPaso() and hands the sealed ticket to recibo(). Errors up to the sealing reach the
 * caller, while those of printing, preview and drawer end as a notice or a log line, because by
 * then the sale is stored. ticketId_, made in the constructor, ties repeated attempts together.
 */
#include "shared/procesos/proceso_cobro.h"

#include "core/backend/error_transitorio.h"

#include "core/platform/clock.h"
#include "core/util/categorias_log.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"
#include "shared/models/medio_pago.h"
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
    // Checks the member, since the parameter has been moved from. The pointer is not owned, so the
    // Repositorios must outlive this object.
    if (!entorno_.repositorios) throw std::invalid_argument("ProcesoCobro sin repositorios");
}

QCoro::Task<ResultadoCobro> ProcesoCobro::cobrar(EleccionCobro eleccion) {
    if (enCurso_) throw std::runtime_error("El cobro ya está en curso");
    if (entorno_.empresaId.empty())
        throw std::runtime_error("No hay ninguna empresa activa: no se puede cobrar");
    // Set before the first co_await, so a second call made while this one is suspended meets the
    // flag and throws. The two checks above throw without touching it.
    enCurso_ = true;
    std::exception_ptr fallo;
    ResultadoCobro r;
    try {
        r = co_await cobrarSinGuardia(std::move(eleccion));
    } catch (...) {
        fallo = std::current_exception();
    }
    // Success and failure both pass here; a flag left set after an error would make later attempts
    // on this sale be refused.
    enCurso_ = false;
    if (fallo) std::rethrow_exception(fallo);
    co_return r;
}

QCoro::Task<ResultadoCobro> ProcesoCobro::cobrarSinGuardia(EleccionCobro eleccion) {
    ResultadoCobro r;
    CajaDelCobro caja;
    if (entorno_.caja) caja = co_await entorno_.caja();

    std::optional<Ticket> cobrado = co_await cobrarEnUnPaso(eleccion, caja);
    if (!cobrado) {
        r.fin = ResultadoCobro::Fin::YaCobrada;
        co_return r;
    }
    // Kept before sealing, so numerado() gives the ticket even if sellar() throws; the sealed one
    // replaces it below.
    numerado_ = *cobrado;
    // The VeriFactu record comes after the commit; one that cannot be made now leaves the
    // ticket "pendiente" for the recovery pass.
    const Ticket ticket =
        co_await entorno_.repositorios->tickets(entorno_.empresaId).sellar(*cobrado);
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
    // A table wins over an order when the sale has both. A plain counter sale has neither, and
    // then the kitchen version is not sent.
    if (venta_.mesa)
        cobro.mesaDocId = venta_.mesa->docId();
    else if (venta_.pedido)
        cobro.pedidoId = venta_.pedido->id;
    if (cobro.mesaDocId || cobro.pedidoId) cobro.version = venta_.versionCocina;

    for (int intento = 1;; ++intento) {
        std::exception_ptr fallo;
        try {
            // Each attempt moves its own copy away, because the next one needs `cobro` intact.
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
        // Waits outside the handler, where co_await is not allowed. The first failure waits 500 ms
        // and the second 1000 ms × (2 − 1) = 1 s; the third is rethrown above, so no wait follows
        // it.
        co_await Clock::actual().esperar(intento == 1 ? 500ms : 1000ms * (intento - 1));
    }
}

QCoro::Task<void> ProcesoCobro::recibo(ResultadoCobro &r, const EleccionCobro &eleccion) {
    const TenantConfig config = entorno_.config ? entorno_.config() : TenantConfig{};
    const Ticket &ticket = *r.ticket;
    const bool conNombre = config.impresoraNombre && !config.impresoraNombre->empty();
    // Stays true when printing is not attempted, so the preview then opens with an empty notice.
    bool mostrarPrevia = true;
    if (venta_.impresoraActiva && conNombre && entorno_.impresora) {
        try {
            const ResultadoImpresion impreso =
                co_await entorno_.impresora->imprimir(ticket, config);
            r.impresionRecibo = impreso;
            r.reciboImpreso = impreso.impreso;
            r.archivoRecibo = impreso.archivo;
            if (!impreso.impreso)
                r.avisoRecibo = impreso.aviso.isEmpty()
                                    ? QStringLiteral("El ticket no se ha impreso.")
                                    : impreso.aviso;
        } catch (const std::exception &e) {
            // The error becomes a notice and goes no further: the ticket is already charged, and
            // the preview below can still show it.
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
    if (MedioPago::es(eleccion.metodo, MedioPago::efectivo) && config.tpvCajon && entorno_.cajon) {
        const std::optional<QString> nombre =
            config.impresoraNombre
                ? std::optional<QString>(QString::fromStdString(*config.impresoraNombre))
                : std::nullopt;
        // The task takes the service's shared_ptr and the name by value, so both last until it
        // ends, even if this object is destroyed first. cajonPedido therefore tells that the pulse
        // was started, not that the drawer opened.
        sinEsperar(abrirCajonSinEsperar(entorno_.cajon, nombre));
        r.cajonPedido = true;
    }
}

}  // namespace qx

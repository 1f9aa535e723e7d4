#include "shared/procesos/proceso_cobro.h"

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

std::vector<LineaTicket> VentaCobro::lineasTicket() const { return qx::lineasTicket(lineas); }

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
    const std::string &empresa = entorno_.empresaId;
    const bool conMesa = venta_.mesa.has_value();
    const bool conPedido = !conMesa && venta_.pedido.has_value();

    CajaDelCobro caja;
    if (entorno_.caja) caja = co_await entorno_.caja();

    // 1. Claim. A failed call throws: no claim, nothing charged.
    if (!empresa.empty() && (conMesa || conPedido) && !reclamado_) {
        CocinaRepository cocina = entorno_.repositorios->cocina(empresa);
        Reclamo reclamo = Reclamo::YaCobrada;
        if (conMesa)
            reclamo = co_await cocina.reclamarMesa(venta_.mesa->docId(), venta_.versionCocina);
        else
            reclamo = co_await cocina.reclamarPedido(venta_.pedido->id, venta_.versionCocina);
        if (reclamo == Reclamo::YaCobrada) {
            r.fin = ResultadoCobro::Fin::YaCobrada;
            co_return r;
        }
        reclamado_ = true;
    }

    // 2. Ticket.
    Ticket ticket;
    std::exception_ptr fallo;
    try {
        ticket = co_await crearTicket(eleccion, caja);
    } catch (...) {
        fallo = std::current_exception();
    }
    if (fallo) {
        intentoFallido_ = true;
        // A write may have landed although it was reported failed (its answer lost, its
        // read-back failed): the ticket is looked for by its id before the table is
        // given back, so that a stored ticket never leaves its table open to be charged
        // again.
        bool guardado = false;
        bool desconocido = false;
        if (numerado_) {
            try {
                TicketRepository tickets = entorno_.repositorios->tickets(empresa);
                std::optional<Ticket> hallado = co_await tickets.buscar(ticketId_);
                if (hallado) {
                    ticket = co_await completarVenta(tickets, std::move(*hallado));
                    guardado = true;
                }
            } catch (const std::exception &e) {
                desconocido = true;
                qCWarning(lcCobro).noquote() << "No se pudo comprobar si el ticket quedó guardado:"
                                             << QString::fromUtf8(e.what());
            }
        }
        if (!guardado) {
            // Unknown whether it is stored: the claim is kept (the retry looks again).
            if (!desconocido) co_await devolverFila();
            std::rethrow_exception(fallo);
        }
        qCInfo(lcCobro).noquote() << "El ticket" << QString::fromStdString(ticket.numero)
                                  << "quedó guardado pese al fallo; se sigue";
        numerado_ = ticket;
    }
    intentoFallido_ = false;
    r.fin = ResultadoCobro::Fin::Cobrado;
    r.ticket = ticket;

    // 3. Till totals.
    if (!empresa.empty()) co_await sumarACaja(ticket, eleccion.metodo);

    // 4. Receipt, then 5. drawer.
    co_await recibo(r, eleccion);
    co_return r;
}

QCoro::Task<void> ProcesoCobro::sumarACaja(const Ticket &ticket, const std::string &metodo) {
    using namespace std::chrono_literals;
    CajaRepository caja = entorno_.repositorios->caja(entorno_.empresaId);
    const double total = ticket.total;
    for (int intento = 1;; ++intento) {
        QString error;
        bool deRed = false;
        try {
            // The ticket's id makes the call safe to repeat: the till adds a ticket once.
            std::optional<std::string> clave = ticket.id;
            std::string conMetodo = metodo;
            co_await caja.sumarVenta(total, std::move(conMetodo), std::move(clave));
            co_return;
        } catch (const BackendError &e) {
            error = QString::fromUtf8(e.what());
            deRed = e.code() == codigos::red || e.code() == codigos::tiempoAgotado;
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!deRed || intento >= kIntentosCaja) {
            qCWarning(lcCobro).noquote()
                << "[cobro] incrementar_caja falló (no interrumpe cobro): " + error;
            co_return;
        }
        qCInfo(lcCobro).noquote() << "incrementar_caja falló; se repite:" << error;
        co_await Clock::actual().esperar(intento == 1 ? 500ms : 1000ms);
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
        v.lineas = venta_.lineasTicket();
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
    t = co_await tickets.huellaVenta(std::move(t));    // fingerprint and submission
    tickets.registrarCobro(t);                         // operation log
    co_await tickets.descontarStock(t);                // stock
    co_return t;
}

QCoro::Task<void> ProcesoCobro::devolverFila() {
    // Only a row this dialog removed by its claim is written back.
    const std::string &empresa = entorno_.empresaId;
    if (empresa.empty() || !reclamado_) co_return;
    CocinaRepository cocina = entorno_.repositorios->cocina(empresa);
    ContenidoCocina contenido;
    contenido.lineas = venta_.lineas;
    contenido.impreso = true;  // no print station prints it again
    try {
        std::optional<std::string> version;
        if (venta_.mesa) {
            const Guardado<MesaEnCocina> g = co_await cocina.abrirMesa(*venta_.mesa, contenido);
            if (g.resultado == ResultadoGuardado::Guardado && g.actual) version = g.actual->version;
        } else if (venta_.pedido) {
            const Guardado<PedidoEnCocina> g =
                co_await cocina.abrirPedido(*venta_.pedido, contenido);
            if (g.resultado == ResultadoGuardado::Guardado && g.actual) version = g.actual->version;
        }
        if (version) {
            // The row is back: the next attempt claims it again at the version written.
            venta_.versionCocina = version;
            reclamado_ = false;
        }
    } catch (const std::exception &e) {
        // The claim stays this dialog's: a retry charges without claiming again.
        qCWarning(lcCobro).noquote()
            << "No se pudo devolver la fila de cocina:" << QString::fromUtf8(e.what());
    }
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

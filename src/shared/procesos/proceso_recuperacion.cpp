/*
 * Runs recovery steps in sequence, with the earlier steps of a pass behind their own catch, so one
 * that fails is logged and the next still runs. The closing step of each pass is awaited without a
 * catch, so keeping the pass from raising rests on that step. Repositories are built on the spot
 * from the backend and the company id.
 */
#include "shared/procesos/proceso_recuperacion.h"

#include "core/util/categorias_log.h"
#include "shared/procesos/proceso_factura_parcial.h"
#include "shared/procesos/proceso_factura_taller.h"
#include "shared/procesos/proceso_importacion.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/repositories/ticket_repository.h"

#include <QDebug>

namespace qx {

QCoro::Task<void>
ProcesoRecuperacion::pasadaVerifactu(Backend *backend, std::string empresaId,
                                     DireccionesAeat direcciones,
                                     std::shared_ptr<TransporteVerifactu> transporte) {
    try {
        TicketRepository tickets(*backend, empresaId);
        // Comes before the submission so that records completed here can go out in the same pass.
        co_await tickets.completarPendientes();
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudieron revisar los tickets sin registro:" << QString::fromUtf8(e.what());
    }
    // The id is moved only at this last use; the ticket repository above was given it unmoved.
    VerifactuEnvioService servicio(*backend, std::move(empresaId), std::move(direcciones),
                                   std::move(transporte));
    co_await servicio.procesarPendientes();
}

QCoro::Task<void> ProcesoRecuperacion::pasada(Backend *backend, std::string empresaId) {
    try {
        HistorialTicketsRepository historial(*backend, empresaId);
        co_await historial.completarRectificaciones();
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudieron revisar las rectificaciones:" << QString::fromUtf8(e.what());
    }
    try {
        // Both repositories are temporaries that last until the whole co_await expression ends, so
        // they stay alive while the recovery is suspended.
        co_await ProcesoFacturaTaller::recuperarPendientes(
            TallerRepository(*backend, empresaId), DocumentoRepository(*backend, empresaId));
    } catch (const std::exception &e) {
        qCWarning(lcTaller).noquote()
            << "No se pudieron revisar las facturas del taller:" << QString::fromUtf8(e.what());
    }
    try {
        co_await ProcesoFacturaParcial::recuperarAnotaciones(
            PresupuestoCapituladoRepository(*backend, empresaId),
            DocumentoRepository(*backend, empresaId));
    } catch (const std::exception &e) {
        qCWarning(lcVerifactu).noquote()
            << "No se pudieron revisar las facturas parciales:" << QString::fromUtf8(e.what());
    }
    // Counters of an import stopped between its rows and their raise (one small read
    // when none is pending).
    const Repositorios repos(*backend);
    co_await ProcesoImportacion(repos, empresaId).recuperarContadores();
}

}  // namespace qx

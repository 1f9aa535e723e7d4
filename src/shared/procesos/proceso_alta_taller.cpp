/*
 * Gives one id to every insert attempt, so a repeated save addresses the same row. An answered
 * insert is kept in a member, which later calls of the same method return without reaching the
 * repository.
 */
#include "shared/procesos/proceso_alta_taller.h"

#include "core/util/uuid.h"

namespace qx {

ProcesoAltaTaller::ProcesoAltaTaller(TallerRepository repositorio)
    : repositorio_(std::move(repositorio)), id_(nuevoUuid()) {}

QCoro::Task<Reparacion> ProcesoAltaTaller::guardarReparacion(BorradorReparacion borrador) {
    // Copies: co_return of an lvalue that is not a local moves from it (QCoro).
    if (reparacion_) co_return Reparacion(*reparacion_);
    borrador.id = id_;
    TallerRepository repo = repositorio_;
    Reparacion r = co_await repo.crearReparacion(std::move(borrador));
    // Set once the insert has answered; if it throws, this stays empty and the next call inserts
    // again.
    reparacion_ = r;
    co_return r;
}

QCoro::Task<PedidoCita> ProcesoAltaTaller::guardarPedidoCita(BorradorPedidoCita borrador) {
    if (pedido_) co_return PedidoCita(*pedido_);
    borrador.id = id_;
    TallerRepository repo = repositorio_;
    PedidoCita p = co_await repo.crearPedidoCita(std::move(borrador));
    pedido_ = p;
    co_return p;
}

}  // namespace qx

#include "features/caja/caja_cobro.h"

namespace qx {

namespace {

CajaCobro desde(const CajaState &c) {
    CajaCobro out;
    out.abierta = c.abierta;
    out.cajaId = c.cajaSessionId;
    out.operadorUid = c.operadorUid;
    out.operadorNombre = c.operadorNombre;
    return out;
}

}  // namespace

QCoro::Task<CajaCobro> cajaParaCobro(ContextoApp &app) {
    const std::string empresa = app.sesion.empresaId.value();
    if (empresa.empty()) co_return CajaCobro{};
    // The stream follows the row on every device while someone watches it.
    const EstadoFlujo<CajaState> estado = app.flujos.caja.estado.value();
    if (app.flujos.caja.abierto() && estado.valor && !estado.cargando)
        co_return desde(*estado.valor);
    co_return desde(co_await app.caja.leer(empresa));
}

}  // namespace qx

/*
 * Reads and checks the administrator PIN against the session's company configuration, and writes a
 * rewritten PIN back to it.
 */
#include "sesion/pin_admin.h"

#include "core/util/pin_almacenado.h"

#include <algorithm>

namespace qx {

std::string pinAdminVigente(const ContextoApp &app) {
    return app.sesion.tenantConfig.value().pinAdmin;
}

// Holds `app` by reference across the wait, so it must outlive the task.
QCoro::Task<bool> verificarPinAdmin(ContextoApp &app, QString tecleado) {
    const std::string empresa = app.sesion.empresaId.value();
    EmpleadoRepository empleados = app.repositorios.empleados(empresa);
    const EmpleadoRepository::PinAdmin r =
        co_await empleados.comprobarPinAdmin(pinAdminVigente(app), std::move(tecleado));
    // The company can change during the wait; without this comparison one company's PIN would land
    // in another's configuration.
    if (r.guardado && app.sesion.empresaId.value() == empresa) {
        // Read again after the wait, so changes made meanwhile are kept.
        TenantConfig c = app.sesion.tenantConfig.value();
        c.pinAdmin = *r.guardado;
        app.sesion.tenantConfig = c;
    }
    co_return r.correcto;
}

int longitudPadAdmin(const std::string &pinAlmacenado) {
    return std::clamp(longitudPin(pinAlmacenado), longitudMinimaPin, longitudMaximaPin);
}

}  // namespace qx

/*
 * Wires the derived session values and resets the session at sign-out. The company id follows the
 * account and the printer mode follows the company id, so setting the account updates both.
 */
#include "sesion/sesion.h"

namespace qx {

Sesion::Sesion(Preferencias &preferencias, QObject *parent)
    : QObject(parent), prefs_(preferencias) {
    tenantConfig = TenantConfig::porDefecto();
    empresaId.setBinding([this] {
        const auto &u = currentUser.value();
        return u ? u->empresaId : std::string();
    });
    // Stored preferences are not a property, so reading the revision counter is what makes the
    // binding run again when it is raised.
    impresoraLocalModo.setBinding([this]() -> std::optional<std::string> {
        (void)revisionModo_.value();
        const std::string id = empresaId.value();
        return LocalConfigService(prefs_, id).leerModoRemota();
    });
    // Another employee (or none) on the device: the options lock again.
    bloqueoAlCambiarEmpleado_ = usuarioActivo.addNotifier([this] {
        const auto &u = usuarioActivo.value();
        std::optional<std::string> id = u ? std::optional(u->id) : std::nullopt;
        // Compared by id: new data for the same employee keeps the options unlocked.
        if (id == idEmpleadoDesbloqueo_) return;
        idEmpleadoDesbloqueo_ = std::move(id);
        opcionesDesbloqueadas = false;
    });
}

void Sesion::restablecer() {
    // Cleared first: the company id becomes "" at once, and its watchers stop before the device
    // and settings change.
    currentUser = std::nullopt;
    dispositivoActual = std::nullopt;
    dispositivoCargado = false;
    dispositivoBusquedaFallida = false;
    dispositivoAtendido = false;
    camareroComandero = std::nullopt;
    usuarioActivo = std::nullopt;
    // Needed as well as the notifier, which does nothing if no employee was set.
    opcionesDesbloqueadas = false;
    tenantConfig = TenantConfig::porDefecto();
}

}  // namespace qx

#pragma once
// The session state holders: one Sesion object for the whole program. Each holder is a
// Qt bindable property; derived holders are bindings on the ones they watch, and
// screens follow a holder with onValueChanged/addNotifier.
//
//   currentUser          the signed-in account                      (changeable)
//   empresaId            its company id, "" while signed out         (derived)
//   usuarioActivo        the employee working on this device         (changeable)
//   camareroComandero    the waiter picked on the waiter screen      (changeable)
//   tenantConfig         company settings merged with this device's printers
//   dispositivoActual    this installation's row, none when not registered
//   dispositivoCargado   the device lookup for the company has ended
//   dispositivoBusquedaFallida  that lookup could not ask the backend (so "none" in
//                        dispositivoActual does not mean "not registered")
//   dispositivoAtendido  the home screen has acted on the lookup's end (its update
//                        check is under way); false again at sign-out
//   themeMode            dark look on
//   impresoraLocalModo   this device's remote-printing mode for the company (derived;
//                        invalidarImpresoraLocalModo() reads it again)
//   cajaState            local copy of the till the till dialog keeps
//   authState            the backend session's user (none while signed out)
//   clientes             the client searches' shared search text and suppliers-only
//                        flag (they outlive a sign-out: each search resets them)
//   intentosPin          wrong PINs of the time clock and hours report (not a holder)
//   opcionesDesbloqueadas the administrator unlock of "/opciones" (the router's rule);
//                        false again when the employee changes and at sign-out

#include "core/platform/preferencias.h"
#include "shared/models/caja_state.h"
#include "shared/models/dispositivo.h"
#include "shared/models/qx_user.h"
#include "shared/models/tenant_config.h"
#include "shared/repositories/estado_clientes.h"
#include "shared/services/auth_service.h"
#include "shared/services/limite_intentos_pin.h"

#include <QObject>
#include <QProperty>

#include <optional>
#include <string>

namespace qx {

class Sesion : public QObject {
    Q_OBJECT
public:
    explicit Sesion(Preferencias &preferencias, QObject *parent = nullptr);

    QProperty<std::optional<UsuarioSesion>> authState;
    QProperty<std::optional<QXUser>> currentUser;
    QProperty<std::string> empresaId;
    QProperty<std::optional<QXUser>> usuarioActivo;
    QProperty<std::optional<QXUser>> camareroComandero;
    QProperty<TenantConfig> tenantConfig;
    QProperty<std::optional<Dispositivo>> dispositivoActual;
    QProperty<bool> dispositivoCargado{false};
    QProperty<bool> dispositivoBusquedaFallida{false};
    QProperty<bool> dispositivoAtendido{false};
    QProperty<bool> themeMode{false};
    QProperty<std::optional<std::string>> impresoraLocalModo;
    QProperty<CajaState> cajaState;
    EstadoClientes clientes;
    // Wrong PINs on the time clock and the hours report, for the whole run.
    LimiteIntentosPin intentosPin;
    QProperty<bool> opcionesDesbloqueadas{false};

    // Reads the printer mode again (after the printer settings are saved).
    void invalidarImpresoraLocalModo() { revisionModo_ = revisionModo_.value() + 1; }

    // Sign-out: account, device (and the home screen's reaction to its lookup), waiter,
    // employee and settings back to their signed-out values, in that order. The theme
    // and the till copy stay.
    void restablecer();

    Preferencias &preferencias() { return prefs_; }

private:
    Preferencias &prefs_;
    QProperty<int> revisionModo_{0};
    QPropertyNotifier bloqueoAlCambiarEmpleado_;
    std::optional<std::string> idEmpleadoDesbloqueo_;
};

}  // namespace qx

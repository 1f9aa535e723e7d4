/*
 * Turns changes of the session into one signal, `cambio`, and hands out the snapshot the redirect
 * decides from. Each watched property is reduced to a key, and the signal goes out only when that
 * key differs from the last one stored. Suppression is kept here rather than in the session, and
 * lifting it signals as well.
 */
#include "sesion/router/router_notifier.h"

namespace qx {

RouterNotifier::RouterNotifier(Sesion &s, QObject *parent) : QObject(parent), sesion_(s) {
    auto authClave = [this]() -> std::optional<std::string> {
        const auto &u = sesion_.authState.value();
        return u ? std::optional(u->id) : std::nullopt;
    };
    auto dispClave = [this]() -> std::optional<std::string> {
        const auto &d = sesion_.dispositivoActual.value();
        return d ? std::optional(d->id) : std::nullopt;
    };
    // No user and a user without company give different keys, none and "", so passing from one to
    // the other signals.
    auto userClave = [this]() -> std::optional<std::string> {
        const auto &u = sesion_.currentUser.value();
        return u ? std::optional(u->empresaId) : std::nullopt;
    };
    auto activoClave = [this]() -> std::optional<std::string> {
        const auto &u = sesion_.usuarioActivo.value();
        return u ? std::optional(u->id) : std::nullopt;
    };
    // The starting keys are taken before subscribing; otherwise the first notification would be
    // compared with the members' defaults and could signal without a real change.
    authId_ = authClave();
    dispId_ = dispClave();
    empresa_ = userClave();
    activoId_ = activoClave();
    cargado_ = sesion_.dispositivoCargado.value();
    desbloqueadas_ = sesion_.opcionesDesbloqueadas.value();

    // `anterior` is captured by reference and outlives this call, so it must be a member, not a
    // local. For example, a user replaced by fresh data with the same id stays silent, while id
    // "a" becoming none signals once.
    auto vigilar = [this](auto &anterior, auto clave) {
        return [this, &anterior, clave] {
            auto nuevo = clave();
            if (nuevo == anterior) return;
            // Stored before the signal, so a slot that touches the session again is compared with
            // the new key.
            anterior = nuevo;
            Q_EMIT cambio();
        };
    };
    authSub_ = sesion_.authState.addNotifier(vigilar(authId_, authClave));
    dispSub_ = sesion_.dispositivoActual.addNotifier(vigilar(dispId_, dispClave));
    cargadoSub_ = sesion_.dispositivoCargado.addNotifier(
        vigilar(cargado_, [this] { return sesion_.dispositivoCargado.value(); }));
    userSub_ = sesion_.currentUser.addNotifier(vigilar(empresa_, userClave));
    activoSub_ = sesion_.usuarioActivo.addNotifier(vigilar(activoId_, activoClave));
    opcionesSub_ = sesion_.opcionesDesbloqueadas.addNotifier(
        vigilar(desbloqueadas_, [this] { return sesion_.opcionesDesbloqueadas.value(); }));
}

void RouterNotifier::setSuppressRedirect(bool suprimir) {
    suprimida_ = suprimir;
    // Changes signalled during suppression were answered with "stay", so lifting it has to make
    // the redirect run again; setting it needs no signal.
    if (!suprimir) Q_EMIT cambio();
}

bool RouterNotifier::loggedIn() const { return sesion_.authState.value().has_value(); }

bool RouterNotifier::sinEmpresa() const {
    const auto &u = sesion_.currentUser.value();
    // With no user loaded this is false, so nobody is sent to the company registration before the
    // user is known.
    return u && u->empresaId.empty() && !u->esProveedor;
}

bool RouterNotifier::dispositivoCargado() const { return sesion_.dispositivoCargado.value(); }

std::optional<QXUser> RouterNotifier::usuarioActivo() const {
    return sesion_.usuarioActivo.value();
}

EstadoRedireccion RouterNotifier::estado() const {
    EstadoRedireccion e;
    e.suprimida = suprimida_;
    e.loggedIn = loggedIn();
    e.sinEmpresa = sinEmpresa();
    e.dispositivoCargado = dispositivoCargado();
    // With nobody picked the role stays empty, which the redirect answers with the employee
    // selection.
    if (const auto &u = sesion_.usuarioActivo.value()) e.rolEmpleado = u->rol;
    e.opcionesDesbloqueadas = sesion_.opcionesDesbloqueadas.value();
    return e;
}

void RouterNotifier::dispose() {
    // Assigning an empty notifier ends its subscription. Afterwards session changes no longer
    // signal, but estado() still reads the session, which must remain alive for it.
    authSub_ = {};
    dispSub_ = {};
    cargadoSub_ = {};
    userSub_ = {};
    activoSub_ = {};
    opcionesSub_ = {};
}

}  // namespace qx

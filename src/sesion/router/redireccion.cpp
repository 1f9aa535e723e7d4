/*
 * Decides from a snapshot of the session whether a path may stay or where to go instead. The
 * checks run in order and the first that applies answers: suppression, the public tracking pages,
 * sign-in, company, device, picked employee, then role and options unlock. It keeps no state, and
 * a target it returns may itself be redirected, so the caller asks again with it.
 */
#include "sesion/router/redireccion.h"

#include "sesion/router/rutas.h"

#include <array>

namespace qx {

bool permitidoCamarero(const QString &u) {
    static const std::array<QLatin1StringView, 8> permitidas{
        rutas::kInicio,         rutas::kVentasTpv,           rutas::kComandero,
        rutas::kTaller,         rutas::kGestionReparaciones, rutas::kGestionPedidosCitas,
        rutas::kControlHorario, rutas::kSeleccionUsuario};
    for (const auto &p : permitidas) {
        if (u == p) return true;
        // "/" + "/" would ask for "//"; the root entry only allows itself.
        if (p != rutas::kInicio && u.startsWith(QString(p) + QLatin1Char('/'))) return true;
    }
    return false;
}

// The slash keeps lookalikes out: "/opciones/x" matches, "/opcionesx" does not.
bool esRutaOpciones(const QString &u) {
    return u == rutas::kOpciones || u.startsWith(QString(rutas::kOpciones) + QLatin1Char('/'));
}

std::optional<QString> redirigir(const EstadoRedireccion &e, const QString &u) {
    const QString login = rutas::kLogin;
    const QString registro = rutas::kRegistroEmpresa;
    const QString seleccion = rutas::kSeleccionUsuario;
    if (e.suprimida) return std::nullopt;
    // Must come before the sign-in check, or a visitor without an account would be sent to the
    // sign-in page.
    if (u.startsWith(QString(rutas::kSeguimiento) + QLatin1Char('/'))) return std::nullopt;
    if (!e.loggedIn) {
        if (u != login && u != registro) return login;
        return std::nullopt;
    }
    if (e.sinEmpresa && u != registro) return registro;
    // Until the lookup ends a signed-in user stays put, even on the sign-in page.
    if (!e.dispositivoCargado) return std::nullopt;
    if (u == login) return seleccion;
    if (!e.rolEmpleado && u != seleccion) return seleccion;
    // On the selection page with nobody picked; leaving here keeps the dereference of
    // `rolEmpleado` below valid.
    if (!e.rolEmpleado) return std::nullopt;
    const bool opciones = esRutaOpciones(u);
    switch (*e.rolEmpleado) {
    case UserRole::fichaje:
        if (!u.startsWith(rutas::kControlHorario) && u != seleccion)
            return QString(rutas::kControlHorario);
        break;
    case UserRole::encargado:
        break;
    case UserRole::camarero:
        // Options paths skip the waiter's list so that the unlock check below decides: a waiter on
        // "/opciones" stays when unlocked and goes home when not.
        if (!opciones && !permitidoCamarero(u)) return QString(rutas::kInicio);
        break;
    case UserRole::admin:
        break;
    }
    // The options, whatever the role, only behind the administrator unlock; with it a
    // manager or a waiter who typed the administrator PIN may be there too.
    if (opciones && !e.opcionesDesbloqueadas) return QString(rutas::kInicio);
    return std::nullopt;
}

}  // namespace qx

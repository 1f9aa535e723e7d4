#pragma once
// Where the session's state and the employee's role let the user be. The redirect runs
// before every navigation and again whenever the session changes in a way that can
// change its answer (RouterNotifier).

#include "shared/models/qx_user.h"

#include <QString>

#include <optional>

namespace qx {

struct EstadoRedireccion {
    bool suprimida = false;           // a sign-in is running on the sign-in page
    bool loggedIn = false;            // the backend session has a user
    bool sinEmpresa = false;          // the account has no company and is not the support account
    bool dispositivoCargado = false;  // the device lookup has ended
    std::optional<UserRole> rolEmpleado;  // the picked employee's role; none: nobody picked
    // The administrator unlock of the options: given by the home screen's options gate
    // (an administrator, or anyone who typed the administrator PIN), it ends when the
    // user leaves the options or the employee changes.
    bool opcionesDesbloqueadas = false;
};

// True for "/opciones" and every path below it.
bool esRutaOpciones(const QString &ubicacion);

// The location to go to instead of `ubicacion` (the path without query), or none to stay.
std::optional<QString> redirigir(const EstadoRedireccion &estado, const QString &ubicacion);

// The paths a waiter may reach (each also with anything below it after a "/").
bool permitidoCamarero(const QString &ubicacion);

}  // namespace qx

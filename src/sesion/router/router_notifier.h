#pragma once
// Tells the router to run its redirect again when the session changes in a way that can
// change the answer: the session user, the device row, the end of the device lookup,
// the account's company, the picked employee or the administrator unlock of the options. Each is
// compared by its key (ids), so a new value with the same key signals nothing. Values present when
// the notifier is made do not signal.

#include "sesion/router/redireccion.h"
#include "sesion/sesion.h"

#include <QObject>
#include <QProperty>

#include <optional>
#include <string>

namespace qx {

class RouterNotifier : public QObject {
    Q_OBJECT
public:
    explicit RouterNotifier(Sesion &sesion, QObject *parent = nullptr);

    // Holds the redirect while a sign-in runs on the sign-in page. Clearing it signals,
    // so the final state is applied at once; setting it signals nobody.
    void setSuppressRedirect(bool suprimir);
    bool suppressRedirect() const { return suprimida_; }

    bool loggedIn() const;
    bool sinEmpresa() const;
    bool dispositivoCargado() const;
    std::optional<QXUser> usuarioActivo() const;
    // Everything the redirect reads, as it is now.
    EstadoRedireccion estado() const;

    // Ends the six subscriptions.
    void dispose();

Q_SIGNALS:
    void cambio();

private:
    Sesion &sesion_;
    bool suprimida_ = false;
    std::optional<std::string> authId_, dispId_, empresa_, activoId_;
    bool cargado_ = false;
    bool desbloqueadas_ = false;
    QPropertyNotifier authSub_, dispSub_, cargadoSub_, userSub_, activoSub_, opcionesSub_;
};

}  // namespace qx

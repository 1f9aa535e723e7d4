#pragma once
// The page of an account that signed in without a company: it says so and offers only
// to sign out ("/registro-empresa").

#include "shared/services/auth_service.h"

#include <QPushButton>

#include <QWidget>
#include <functional>

namespace qx {

class RegistroEmpresaScreen : public QWidget {
    Q_OBJECT
public:
    // `webRegistro`: the maker's registration site (start-up setting), shown as a bare
    // host name. `alSalir` runs once the account is signed out (the router's rule for a
    // signed-out user leaves this page alone, so the page itself goes to "/login").
    RegistroEmpresaScreen(AuthService &auth, const QString &webRegistro,
                          std::function<void()> alSalir = {}, QWidget *parent = nullptr);

    QPushButton *botonVolver() const { return volver_; }
    // "https://www.ejemplo.es/alta" → "www.ejemplo.es"; a text without scheme stays.
    static QString hostDe(const QString &web);

private:
    void cerrarSesion();

    AuthService &auth_;
    std::function<void()> alSalir_;
    QPushButton *volver_ = nullptr;
};

}  // namespace qx

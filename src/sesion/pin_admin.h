#pragma once
// The administrator PIN as the screens that ask for it check it: the company's own; a
// company that never set one has none (no default opens it).

#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <string>

namespace qx {

// The company's administrator PIN (stored form); "" while it has none.
std::string pinAdminVigente(const ContextoApp &app);

// Checks a typed administrator PIN; a plain PIN rewritten in stored form replaces the
// session's copy too.
QCoro::Task<bool> verificarPinAdmin(ContextoApp &app, QString tecleado);

// The digits the administrator pad takes: the PIN's length, kept to 4 to 6.
int longitudPadAdmin(const std::string &pinAlmacenado);

}  // namespace qx

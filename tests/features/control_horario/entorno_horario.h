/*
 * Builds the state each time-clock test starts from, all in one constructor. PINs and employee
 * rows go into the backend first, then the administrator enters, the session receives its tenant
 * configuration and the window is shown. Tests then read rows back with `empleado` and reach the
 * current page with `pantalla`.
 */
#pragma once
// The time clock through the root app: the screen fixture (its administrator signed in
// and picked on a registered device), an administrator PIN, and three employees on
// the clock: Luis (PIN 1357), Eva (PIN 975310) and Sara (no PIN).

#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/pin_almacenado.h"
#include "features/control_horario/dialog_fichaje.h"
#include "shared/services/alta_empresa.h"
#include "support/backend_memoria.h"
#include "support/entorno_app.h"
#include "support/entorno_pantalla.h"
#include "support/soporte.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace qxtest {

inline const std::string kLuis = "1a000000-0000-4000-8000-000000000001";
inline const std::string kEva = "1a000000-0000-4000-8000-000000000002";
inline const std::string kSara = "1a000000-0000-4000-8000-000000000003";
inline const char *const kPinAdmin = "2468";

struct EntornoHorario : EntornoPantalla {
    EntornoHorario() {
        const std::string pinAdmin = pinGuardado(kPinAdmin);
        // The stored form of the PIN goes both into this row and into the session's configuration
        // below, so the two agree.
        esperar(backend->update(qx::Query("config").eq("empresa_id", empresa.empresaId),
                                qx::Json{{"pin_admin", pinAdmin}}));
        alta(kLuis, "Luis", "Pérez", pinGuardado("1357"));
        alta(kEva, "Eva", std::nullopt, pinGuardado("975310"));
        alta(kSara, "Sara", std::nullopt, std::nullopt);
        entrarAdministrador();
        qx::TenantConfig c = qx::TenantConfig::porDefecto();
        c.id = empresa.empresaId;
        c.nombreEmpresa = "Bar Ana";
        c.pinAdmin = pinAdmin;
        sesion().tenantConfig = c;
        mostrar(1100, 760);
    }

    void alta(const std::string &id, const std::string &nombre,
              std::optional<std::string> apellidos, std::optional<std::string> pin) {
        qx::Json f = {{"id", id},         {"empresa_id", empresa.empresaId},
                      {"nombre", nombre}, {"rol", "camarero"},
                      {"activo", true},   {"tiene_fichaje", true}};
        // A missing surname or PIN is written as an explicit JSON null, so the row has both keys
        // either way.
        f["apellidos"] = apellidos ? qx::Json(*apellidos) : qx::Json();
        f["pin"] = pin ? qx::Json(*pin) : qx::Json();
        esperar(backend->insert("empleados", f));
    }
    qx::Json empleado(const std::string &id) {
        // Needs the row to exist, since the first result is taken directly.
        return backend->seleccionar(qx::Query("empleados").eq("id", id)).at(0);
    }
    // Null while the current page is of another type, which lets tests poll it until navigation
    // has finished.
    template <typename T> T *pantalla() { return qobject_cast<T *>(pagina()); }
};

}  // namespace qxtest

#pragma once
// One installation of the program registered in a company: one dispositivos row.

#include "core/util/json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// In index order. Stored in dispositivos.rol by value name.
enum class RolDispositivo { tpv, comandero, gestion };

// "tpv", "comandero", "gestion".
std::string_view nombreRolDispositivo(RolDispositivo rol);
// "tpv" and "comandero" give those roles; anything else (other case included) gestion.
RolDispositivo rolDispositivoDesde(std::string_view texto);
// The display text: "TPV", "Comandero", "Gestión".
QString label(RolDispositivo rol);

// A value, never changed in place.
struct Dispositivo {
    std::string id;
    std::string empresaId;
    std::string deviceId;  // the installation's identifier kept in local preferences
    std::string nombre;
    RolDispositivo rol = RolDispositivo::gestion;
    bool esPrincipal = false;  // the company's main device of its role
    std::string plataforma = "escritorio";
    std::optional<QDateTime> ultimoAcceso;  // UTC
    QDateTime creadoEn;                     // UTC

    bool operator==(const Dispositivo &) const = default;

    // From a dispositivos row. id, empresa_id and device_id must be texts; nombre and
    // plataforma text or null; es_principal a flag or null (ErrorTipo otherwise).
    // ultimo_acceso that is not a date-time reads as none; creado_en missing or null is
    // the moment of reading, and a text that is not a date-time is an ErrorTipo.
    static Dispositivo fromRow(const Json &fila);
    // The whole row, dates as UTC ISO-8601.
    Json toRow() const;

    struct Cambios {
        std::optional<std::string> nombre;
        std::optional<RolDispositivo> rol;
    };
    // A left-out (or std::nullopt) argument keeps the member.
    Dispositivo copyWith(const Cambios &c = {}) const;
};

}  // namespace qx

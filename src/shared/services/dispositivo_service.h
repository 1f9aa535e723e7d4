#pragma once
// This installation and the company's devices (table dispositivos). The one place that
// reads and writes that table. No state of its own: every call goes to the backend.
//
// The lookup after sign-in tells three answers apart: the installation has a row, it
// has none, or the backend could not be asked. Only the second may lead to a
// registration; and registration itself never makes a second row for one company and
// installation (the table keeps that pair unique, and a registration that meets the
// existing row returns it).

#include "core/backend/backend.h"
#include "core/platform/preferencias.h"
#include "shared/models/dispositivo.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>
#include <vector>

namespace qx {

struct BusquedaDispositivo {
    enum class Estado { Registrado, NoRegistrado, Fallida };
    Estado estado = Estado::NoRegistrado;
    std::optional<Dispositivo> dispositivo;  // only when Registrado
    std::string error;                       // only when Fallida

    bool registrado() const { return estado == Estado::Registrado; }
    bool fallida() const { return estado == Estado::Fallida; }
};

class DispositivoService {
public:
    static inline const char *const kClaveDeviceId = "quexal_device_id";

    DispositivoService(Backend &backend, Preferencias &preferencias);

    // The installation id: created (UUID v4) and stored on first use, never changed.
    std::string getDeviceId();

    // This installation's row in the company. Never throws: a failure of the backend or
    // the preferences, or a malformed row, gives Fallida. A found row gets its last
    // access moved forward without waiting.
    QCoro::Task<BusquedaDispositivo> cargar(std::string empresaId);

    // Registers this installation: role gestion, not principal, platform "escritorio".
    // When the company already has this installation's row, that row is returned.
    QCoro::Task<Dispositivo> registrar(std::string empresaId, std::string nombre);

    // Newest first, rows without a registration time last.
    QCoro::Task<std::vector<Dispositivo>> listarPorEmpresa(std::string empresaId);
    // Stores name, role and principal flag; a principal device first takes the flag off
    // the company's other principal device of its role.
    QCoro::Task<void> actualizar(Dispositivo dispositivo);
    QCoro::Task<void> actualizarRol(std::string id, RolDispositivo rol);
    QCoro::Task<void> eliminar(std::string id);

private:
    QCoro::Task<void> tocarAcceso(std::string id);
    QCoro::Task<void> quitarPrincipal(std::string empresaId, RolDispositivo rol,
                                      std::string idRespetado);

    Backend &backend_;
    Preferencias &prefs_;
};

}  // namespace qx

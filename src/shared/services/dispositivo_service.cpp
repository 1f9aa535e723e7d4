/*
 * Ties the running installation to its row in the dispositivos table through an id kept in the
 * local preferences. cargar looks the row up by company and installation id, and registrar creates
 * it with the same pair, so both depend on getDeviceId giving a stable answer. The other methods
 * work on whole companies or on a row's own id and do not touch the preferences. Times are written
 * as UTC ISO text taken from Clock.
 */
#include "shared/services/dispositivo_service.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/uuid.h"

namespace qx {

namespace {
std::string ahoraIso() { return fechaIsoUtc(Clock::actual().now()); }
}  // namespace

DispositivoService::DispositivoService(Backend &backend, Preferencias &preferencias)
    : backend_(backend), prefs_(preferencias) {}

// An empty stored text counts as missing: a new id is made and written over it. The id is stored
// before it is returned, so the next call finds the same one.
std::string DispositivoService::getDeviceId() {
    const QString clave = QString::fromLatin1(kClaveDeviceId);
    auto guardado = prefs_.leerTexto(clave);
    if (guardado && !guardado->empty()) return *guardado;
    std::string nuevo = nuevoUuid();
    prefs_.escribir(clave, QString::fromStdString(nuevo));
    return nuevo;
}

QCoro::Task<BusquedaDispositivo> DispositivoService::cargar(std::string empresaId) {
    BusquedaDispositivo r;
    try {
        // Stands inside the try so that an exception from the preferences also ends as Fallida
        // instead of leaving the coroutine.
        const std::string deviceId = getDeviceId();
        Query q("dispositivos");
        q.eq("empresa_id", empresaId).eq("device_id", deviceId).limitTo(1);
        Json filas = co_await backend_.select(std::move(q));
        if (!filas.is_array() || filas.empty()) {
            r.estado = BusquedaDispositivo::Estado::NoRegistrado;
            co_return r;
        }
        Dispositivo d = Dispositivo::fromRow(filas.at(0));
        // The task takes the id by value, so moving d into the result two lines below does not
        // disturb it.
        sinEsperar(tocarAcceso(d.id));
        r.estado = BusquedaDispositivo::Estado::Registrado;
        r.dispositivo = std::move(d);
    } catch (const std::exception &e) {
        r.estado = BusquedaDispositivo::Estado::Fallida;
        r.error = e.what();
    } catch (...) {
        r.estado = BusquedaDispositivo::Estado::Fallida;
        r.error = "error desconocido";
    }
    co_return r;
}

// cargar starts this without awaiting it, so no caller could receive an exception; all are caught
// here. A failed update only leaves an older ultimo_acceso in the row.
QCoro::Task<void> DispositivoService::tocarAcceso(std::string id) {
    try {
        Query q("dispositivos");
        q.eq("id", id);
        Json valores{{"ultimo_acceso", ahoraIso()}};
        co_await backend_.update(std::move(q), std::move(valores));
    } catch (...) {
    }
}

// Inserts first and looks the row up only after a conflict. Asking first would leave a gap in
// which another window could register; this way the table's unique pair decides.
QCoro::Task<Dispositivo> DispositivoService::registrar(std::string empresaId, std::string nombre) {
    const std::string deviceId = getDeviceId();
    const std::string ahora = ahoraIso();
    // The row id is made here and the time is taken once, so the result can be built from fila
    // without reading the row back, and ultimo_acceso equals creado_en in a new row.
    Json fila{{"id", nuevoUuid()},          {"empresa_id", empresaId}, {"device_id", deviceId},
              {"nombre", nombre},           {"rol", "gestion"},        {"es_principal", false},
              {"plataforma", "escritorio"}, {"ultimo_acceso", ahora},  {"creado_en", ahora}};
    bool yaRegistrado = false;
    try {
        // The insert consumes this copy; fila itself is still needed for the value returned at the
        // end.
        Json copia = fila;
        std::string tabla = "dispositivos";
        co_await backend_.insert(std::move(tabla), std::move(copia));
    } catch (const BackendError &e) {
        // Only a uniqueness conflict means that the row exists; any other backend error goes on to
        // the caller.
        if (e.code() != codigos::unico) throw;
        // co_await is not allowed inside a catch handler, so the flag carries the case to the
        // query after it.
        yaRegistrado = true;
    }
    if (yaRegistrado) {
        // This installation already has its row in the company (a lookup that failed
        // earlier, or another window): hand that row back instead of a second one.
        Query q("dispositivos");
        q.eq("empresa_id", empresaId).eq("device_id", deviceId);
        Json existente = co_await backend_.single(std::move(q));
        co_return Dispositivo::fromRow(existente);
    }
    co_return Dispositivo::fromRow(fila);
}

QCoro::Task<std::vector<Dispositivo>> DispositivoService::listarPorEmpresa(std::string empresaId) {
    Query q("dispositivos");
    q.eq("empresa_id", empresaId).orderBy("creado_en", false, false);
    Json filas = co_await backend_.select(std::move(q));
    std::vector<Dispositivo> lista;
    for (const auto &f : filas) lista.push_back(Dispositivo::fromRow(f));
    co_return lista;
}

// Clears the flag on every matching row, except the one with idRespetado. If A is principal and B
// is about to take over the same role, the filter matches A and leaves B alone.
QCoro::Task<void> DispositivoService::quitarPrincipal(std::string empresaId, RolDispositivo rol,
                                                      std::string idRespetado) {
    Query q("dispositivos");
    q.eq("empresa_id", empresaId)
        .eq("rol", std::string(nombreRolDispositivo(rol)))
        .eq("es_principal", true)
        .neq("id", idRespetado);
    Json valores{{"es_principal", false}};
    co_await backend_.update(std::move(q), std::move(valores));
}

QCoro::Task<void> DispositivoService::actualizar(Dispositivo d) {
    // Runs before the device's own update: if it throws, that row is not written and no second
    // principal appears.
    if (d.esPrincipal) co_await quitarPrincipal(d.empresaId, d.rol, d.id);
    Query q("dispositivos");
    q.eq("id", d.id);
    Json valores{{"nombre", d.nombre},
                 {"rol", std::string(nombreRolDispositivo(d.rol))},
                 {"es_principal", d.esPrincipal},
                 {"ultimo_acceso", ahoraIso()}};
    co_await backend_.update(std::move(q), std::move(valores));
}

QCoro::Task<void> DispositivoService::actualizarRol(std::string id, RolDispositivo rol) {
    Query q("dispositivos");
    q.eq("id", id);
    Json valores{{"rol", std::string(nombreRolDispositivo(rol))}, {"ultimo_acceso", ahoraIso()}};
    co_await backend_.update(std::move(q), std::move(valores));
}

// Removes the row only. The installation id stays in the preferences, so registering a deleted
// installation again gives a new row with the same device_id.
QCoro::Task<void> DispositivoService::eliminar(std::string id) {
    Query q("dispositivos");
    q.eq("id", id);
    co_await backend_.remove(std::move(q));
}

}  // namespace qx

/*
 * Reads and writes the `empleados` rows of one company and checks the PINs typed by employees and
 * by the administrator, whose PIN is kept in `config`. A check asks the backend first and compares
 * with the stored PIN on the device only when the backend does not know the procedure. A PIN
 * accepted on the device whose stored form is due for migration is then written again through
 * formatoPin. Without a company id the writing methods here either throw or quietly do nothing.
 */
#include "shared/repositories/empleado_repository.h"

#include "core/util/categorias_log.h"
#include "core/util/pin_almacenado.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/log_service.h"

#include <QDebug>

#include <optional>
#include <stdexcept>

namespace qx {

namespace {

// Runs on after the check has answered: it holds the backend and copies only.
QCoro::Task<void> reescribirPin(Backend &backend, std::string empresaId, std::string empleadoId,
                                std::string pin) {
    // Started without being awaited, so no caller could receive an exception: a failed write is
    // only logged. The stored PIN then stays as it was, and the next correct entry checked on the
    // device tries again.
    try {
        EmpleadoRepository repo(backend, std::move(empresaId));
        co_await repo.guardarPin(std::move(empleadoId), std::move(pin));
    } catch (const std::exception &e) {
        qCWarning(lcPin).noquote()
            << "no se pudo guardar el PIN en su forma protegida:" << e.what();
    }
}

// The seconds a lock still lasts, as the backend's refusal gives them in its hint.
int segundosDeBloqueo(const BackendError &e) {
    bool ok = false;
    const int s = QString::fromStdString(e.hint()).trimmed().toInt(&ok);
    // A hint of "30" gives 30; an empty hint, "abc", "0" or "-5" gives 1, so a lock is reported
    // with at least one second left.
    return ok && s > 0 ? s : 1;
}

// The server's answer to a PIN check, or none where the backend has no such procedure
// (the embedded backend, or a hosted database not yet updated): the device checks then.
QCoro::Task<std::optional<bool>> comprobarEnServidor(Backend &backend, std::string procedimiento,
                                                     Json parametros) {
    std::optional<Json> respuesta;
    try {
        respuesta = co_await backend.rpc(std::move(procedimiento), std::move(parametros));
    } catch (const BackendError &e) {
        // A lock travels up as PinBloqueado, so it is neither taken for a wrong PIN nor followed
        // by the device's own check.
        if (e.code() == codigos::pinBloqueado) throw PinBloqueado(segundosDeBloqueo(e));
        // Only an unknown procedure leaves `respuesta` empty and leads to the device's check; any
        // other backend error reaches the caller.
        if (e.code() != codigos::funcionDesconocida) throw;
    }
    if (!respuesta) co_return std::nullopt;
    // An answer that is not a boolean counts as a wrong PIN, not as a missing procedure, so the
    // device does not check after it.
    co_return respuesta->is_boolean() && respuesta->get<bool>();
}

}  // namespace

std::unique_ptr<Flujo<std::vector<QXUser>>> EmpleadoRepository::stream() {
    StreamSpec spec;
    spec.table = "empleados";
    spec.primaryKey = {"id"};
    spec.eqColumn = "empresa_id";
    spec.eqValue = empresaId_;
    // The converter carries its own copy of the company id, so it does not read this repository
    // when rows arrive later.
    return std::make_unique<Flujo<std::vector<QXUser>>>(
        backend_.stream(spec),
        [empresa = empresaId_](const Json &filas) { return desdeFilas(filas, empresa); });
}

std::vector<QXUser> EmpleadoRepository::desdeFilas(const Json &filas,
                                                   const std::string &empresaId) {
    std::vector<QXUser> lista;
    if (!filas.is_array()) return lista;
    for (const auto &f : filas) {
        QXUser u = QXUser::fromRow(f);
        // The company comes from the caller, whatever the row held.
        u.empresaId = empresaId;
        lista.push_back(std::move(u));
    }
    return lista;
}

namespace {

// The columns shared by creating and updating. The PIN is left out on purpose: an update that does
// not mention it keeps the stored one.
Json columnasEditables(const QXUser &u) {
    Json v = Json::object();
    v["nombre"] = u.nombre;
    v["email"] = u.email;
    v["rol"] = std::string(nombreUserRole(u.rol));
    v["activo"] = u.activo;
    // The role `fichaje` forces this to true, even when the employee's own flag is false.
    v["tiene_fichaje"] = u.tieneFichaje || u.rol == UserRole::fichaje;
    v["avatar_id"] = u.avatarId ? Json(*u.avatarId) : Json();
    return v;
}

// Throws before anything is sent, so a PIN that is not admissible stops the whole creation or
// update.
std::string pinGuardado(const std::string &pin) {
    if (!pinAdmisible(pin)) throw std::invalid_argument("El PIN debe tener de 4 a 6 cifras");
    return formatoPin(pin);
}

}  // namespace

QCoro::Task<void> EmpleadoRepository::crear(QXUser empleado, std::optional<std::string> pin) {
    if (empresaId_.empty()) throw std::runtime_error("No hay empresa activa");
    Json fila = columnasEditables(empleado);
    // Without a PIN the column is null, and comprobarPin then answers false for this employee.
    fila["pin"] = pin ? Json(pinGuardado(*pin)) : Json();
    fila["id"] = empleado.id;
    fila["empresa_id"] = empresaId_;
    fila["apellidos"] = nullptr;
    fila["dni"] = nullptr;
    co_await backend_.insert("empleados", std::move(fila));
}

QCoro::Task<void> EmpleadoRepository::actualizar(QXUser empleado, CambioPin pin) {
    if (empresaId_.empty() || empleado.id.empty())
        throw std::runtime_error("No hay empresa activa");
    Json valores = columnasEditables(empleado);
    // A new PIN is written, a removed one becomes null, and in any other case the key is absent
    // and the column is left alone.
    if (pin.tipo == CambioPin::Tipo::nuevo) valores["pin"] = pinGuardado(pin.pin);
    if (pin.tipo == CambioPin::Tipo::quitar) valores["pin"] = nullptr;
    Query donde("empleados");
    donde.eq("id", empleado.id).eq("empresa_id", empresaId_);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<void> EmpleadoRepository::cambiarActivo(std::string empleadoId, bool activo) {
    // Missing ids end the call silently, whereas actualizar throws for them.
    if (empresaId_.empty() || empleadoId.empty()) co_return;
    Query donde("empleados");
    donde.eq("id", empleadoId).eq("empresa_id", empresaId_);
    Json valores = Json::object();
    valores["activo"] = activo;
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<void> EmpleadoRepository::eliminar(std::string empleadoId) {
    if (empresaId_.empty() || empleadoId.empty()) co_return;
    Query donde("empleados");
    donde.eq("id", empleadoId).eq("empresa_id", empresaId_);
    co_await backend_.remove(std::move(donde));
}

void EmpleadoRepository::anotarPinIncorrecto(std::string operacion, std::string empleadoId,
                                             std::string mensaje) {
    EntradaLog e;
    e.contexto = "control_horario";
    e.operacion = std::move(operacion);
    // An empty employee id stands for the administrator's PIN, which lives in `config`. This must
    // be decided before the next line moves the id away.
    e.tabla = empleadoId.empty() ? "config" : "empleados";
    e.registroId = std::move(empleadoId);
    e.empresaId = empresaId_;
    e.mensaje = std::move(mensaje);
    sinEsperar(LogService::warning(backend_, std::move(e)));
}

QCoro::Task<bool> EmpleadoRepository::comprobarPin(QXUser empleado, QString tecleado) {
    if (!empleado.pin || empleado.pin->empty()) co_return false;
    const std::string pin = tecleado.toStdString();
    if (!empresaId_.empty()) {
        Json parametros = Json::object();
        parametros["p_empleado_id"] = empleado.id;
        parametros["p_pin"] = pin;
        const std::optional<bool> servidor =
            co_await comprobarEnServidor(backend_, "comprobar_pin_empleado", std::move(parametros));
        // The server's answer is final, a false one included; `empleado.pin` is compared only when
        // there was no answer.
        if (servidor) co_return *servidor;
    }
    const VerificacionPin r = verificarPin(*empleado.pin, pin);
    // Not awaited, so the person at the keypad does not wait for the write; the PIN and ids are
    // passed as copies.
    if (r.correcto && r.requiereMigrar && !empresaId_.empty())
        sinEsperar(reescribirPin(backend_, empresaId_, empleado.id, pin));
    co_return r.correcto;
}

QCoro::Task<void> EmpleadoRepository::guardarPin(std::string empleadoId, std::string pin) {
    if (empresaId_.empty() || empleadoId.empty()) co_return;
    Query donde("empleados");
    donde.eq("id", empleadoId).eq("empresa_id", empresaId_);
    Json valores = Json::object();
    // The length is not checked here: reescribirPin brings a PIN that has just matched. Any other
    // caller has to check it first.
    valores["pin"] = formatoPin(pin);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<EmpleadoRepository::PinAdmin>
EmpleadoRepository::comprobarPinAdmin(std::string almacenado, QString tecleado) {
    const std::string pin = tecleado.toStdString();
    PinAdmin r;
    if (!empresaId_.empty()) {
        Json parametros = Json::object();
        parametros["p_pin"] = pin;
        const std::optional<bool> servidor =
            co_await comprobarEnServidor(backend_, "comprobar_pin_admin", std::move(parametros));
        if (servidor) {
            r.correcto = *servidor;
            co_return r;
        }
    }
    const VerificacionPin v = verificarPin(almacenado, pin);
    r.correcto = v.correcto;
    if (!v.correcto || !v.requiereMigrar || empresaId_.empty()) co_return r;
    const std::string nuevo = formatoPin(pin);
    // The PIN has already proved correct, so a failed write is logged and does not change the
    // answer. `guardado` is filled only after the update succeeds, and tells the caller which
    // stored form replaced `almacenado`.
    try {
        Query donde("config");
        donde.eq("empresa_id", empresaId_);
        Json valores = Json::object();
        valores["pin_admin"] = nuevo;
        co_await backend_.update(std::move(donde), std::move(valores));
        r.guardado = nuevo;
    } catch (const std::exception &e) {
        qCWarning(lcPin).noquote()
            << "no se pudo guardar el PIN de administrador cifrado:" << e.what();
    }
    co_return r;
}

QCoro::Task<std::string> EmpleadoRepository::guardarPinAdmin(std::string pin) {
    if (!pinAdmisible(pin)) throw std::runtime_error("El PIN debe tener de 4 a 6 cifras");
    if (empresaId_.empty()) throw std::runtime_error("Sin empresa activa");
    const std::string nuevo = formatoPin(pin);
    Query donde("config");
    donde.eq("empresa_id", empresaId_);
    Json valores = Json::object();
    valores["pin_admin"] = nuevo;
    // The changed rows are requested because an update that matches no row is not an error in
    // itself; an empty answer reveals that the company has no `config` row.
    const Json filas =
        co_await backend_.update(std::move(donde), std::move(valores), Returning::Representation);
    if (!filas.is_array() || filas.empty())
        throw std::runtime_error("No se encontró la configuración de la empresa");
    co_return nuevo;
}

}  // namespace qx

#include "shared/repositories/empleado_repository.h"

#include "core/util/categorias_log.h"
#include "shared/models/pin_almacenado.h"
#include "shared/services/alta_empresa.h"
#include "shared/services/log_service.h"

#include <QDebug>

namespace qx {

namespace {

// Runs on after the check has answered: it holds the backend and copies only.
QCoro::Task<void> reescribirPin(Backend &backend, std::string empresaId, std::string empleadoId,
                                std::string pin) {
    try {
        EmpleadoRepository repo(backend, std::move(empresaId));
        co_await repo.guardarPin(std::move(empleadoId), std::move(pin));
    } catch (const std::exception &e) {
        qCWarning(lcPin).noquote()
            << "no se pudo guardar el PIN en su forma protegida:" << e.what();
    }
}

}  // namespace

QCoro::Task<bool> EmpleadoRepository::comprobarPin(QXUser empleado, QString tecleado) {
    if (!empleado.pin || empleado.pin->empty()) co_return false;
    const std::string pin = tecleado.toStdString();
    const VerificacionPin r = verificarPin(*empleado.pin, pin);
    if (r.correcto && r.requiereMigrar && !empresaId_.empty())
        sinEsperar(reescribirPin(backend_, empresaId_, empleado.id, pin));
    co_return r.correcto;
}

QCoro::Task<void> EmpleadoRepository::guardarPin(std::string empleadoId, std::string pin) {
    if (empresaId_.empty() || empleadoId.empty()) co_return;
    Query donde("empleados");
    donde.eq("id", empleadoId).eq("empresa_id", empresaId_);
    Json valores = Json::object();
    valores["pin"] = formatoPin(pin);
    co_await backend_.update(std::move(donde), std::move(valores));
}

QCoro::Task<EmpleadoRepository::PinAdmin>
EmpleadoRepository::comprobarPinAdmin(std::string almacenado, QString tecleado) {
    const std::string pin = tecleado.toStdString();
    const VerificacionPin v = verificarPin(almacenado, pin);
    PinAdmin r;
    r.correcto = v.correcto;
    if (!v.correcto || !v.requiereMigrar || empresaId_.empty()) co_return r;
    const std::string nuevo = formatoPin(pin);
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
    const Json filas =
        co_await backend_.update(std::move(donde), std::move(valores), Returning::Representation);
    if (!filas.is_array() || filas.empty())
        throw std::runtime_error("No se encontró la configuración de la empresa");
    co_return nuevo;
}

}  // namespace qx

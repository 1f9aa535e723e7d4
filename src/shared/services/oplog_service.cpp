#include "shared/services/oplog_service.h"

#include "core/util/tareas.h"
#include "shared/services/log_service.h"

#include <QSysInfo>

namespace qx {

namespace {

QCoro::Task<void> insertar(Backend &backend, EntradaOplog e) {
    try {
        Json fila{
            {"empresa_id", std::move(e.empresaId)},
            {"usuario_id", nullptr},
            {"tabla", std::move(e.tabla)},
            {"operacion", std::move(e.operacion)},
            {"registro_id", std::move(e.registroId)},
            {"datos_extra", std::move(e.datosExtra)},
            {"dispositivo", OplogService::sistemaOperativo()},
        };
        co_await backend.insert("operaciones_log", std::move(fila));
    } catch (...) {
        // Logging an operation never affects the operation.
    }
}

}  // namespace

void OplogService::registrar(Backend &backend, EntradaOplog entrada) {
    sinEsperar(insertar(backend, std::move(entrada)));
}

std::string OplogService::sistemaOperativo() {
#if defined(Q_OS_WIN)
    return "windows";
#elif defined(Q_OS_MACOS)
    return "macos";
#elif defined(Q_OS_LINUX)
    return "linux";
#else
    return QSysInfo::kernelType().toStdString();
#endif
}

}  // namespace qx

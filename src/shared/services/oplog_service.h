#pragma once
// The operation log (operaciones_log): business operations such as a sale charged, a
// ticket rectified or a kitchen order saved. Never failing; the trail of a money process
// is awaited and written once per record.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <set>
#include <string>

namespace qx {

struct EntradaOplog {
    Json datosExtra = Json::object();  // details chosen by the caller
    std::string empresaId;
    std::string operacion;  // "cobrar", "rectificar", "guardar", ...
    std::string registroId;
    std::string tabla;
};

class OplogService {
public:
    // Starts the insert of one row and returns at once. usuario_id is always null and
    // dispositivo names the operating system. Any failure of the insert is dropped.
    static void registrar(Backend &backend, EntradaOplog entrada);

    // The one line of a step of a money process (a rectification, a conversion): written
    // when the log holds no line of this operation for the record yet, under an id made
    // from both (so two writers racing leave one line). Awaited; answers whether the line
    // is there afterwards. A failure is logged and answered false, never raised: the
    // recovery pass at sign-in writes what is missing.
    static QCoro::Task<bool> registrarUnaVez(Backend &backend, EntradaOplog entrada);
    // The ids of `registroIds` that have a line of `operacion` in the company's log.
    static QCoro::Task<std::set<std::string>> registrados(Backend &backend, std::string empresaId,
                                                          std::string operacion,
                                                          std::set<std::string> registroIds);

    // "windows", "macos", "linux", or the kernel's own name elsewhere.
    static std::string sistemaOperativo();
};

}  // namespace qx

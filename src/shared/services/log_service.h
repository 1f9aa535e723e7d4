#pragma once
// The error log (logs_errores): errors and warnings of critical writes, so a failed
// write can be traced later. Logging never disturbs the operation that logs: every
// failure of the insert is swallowed, nothing is shown, printed or retried.

#include "core/backend/backend.h"
#include "core/util/tareas.h"  // callers launch these tasks with sinEsperar

#include <QCoro/QCoroTask>

#include <exception>
#include <string>

namespace qx {

// One log row's contents.
struct EntradaLog {
    std::string
        contexto;  // the module: "facturacion", "tpv", "gestion", "tpv_guardar", "tpv_comanda"
    std::string detalle;  // the error's own text (textoDeError)
    std::string empresaId;
    std::string mensaje;    // a Spanish sentence for a person
    std::string operacion;  // short snake_case code
    std::string registroId;
    std::string tabla;
};

class LogService {
public:
    // Inserts one row with nivel "error" / "warning". The task starts at once and
    // completes when the insert has finished or failed, never with an error; callers
    // normally let it run on without awaiting it (see sinEsperar).
    static QCoro::Task<void> error(Backend &backend, EntradaLog entrada);
    static QCoro::Task<void> warning(Backend &backend, EntradaLog entrada);
};

// The text of an error object: what() of a standard exception, a fixed sentence for
// anything else.
std::string textoDeError(const std::exception_ptr &error);

}  // namespace qx

/*
 * Turns an EntradaLog into one logs_errores row and inserts it, with the level as the only
 * difference between error and warning, while textoDeError supplies text for an exception.
 */
#include "shared/services/log_service.h"

namespace qx {

namespace {

// The entry is taken by value, so its strings live in the coroutine's own frame while the insert
// is pending. The backend is held by reference and must outlive the task.
QCoro::Task<void> insertar(Backend &backend, std::string nivel, EntradaLog e) {
    try {
        Json fila{
            {"empresa_id", std::move(e.empresaId)}, {"nivel", std::move(nivel)},
            {"contexto", std::move(e.contexto)},    {"operacion", std::move(e.operacion)},
            {"tabla", std::move(e.tabla)},          {"registro_id", std::move(e.registroId)},
            {"mensaje", std::move(e.mensaje)},      {"detalle", std::move(e.detalle)},
        };
        co_await backend.insert("logs_errores", std::move(fila));
    } catch (...) {
        // The log must never change the outcome of what it records.
    }
}

}  // namespace

QCoro::Task<void> LogService::error(Backend &backend, EntradaLog entrada) {
    return insertar(backend, "error", std::move(entrada));
}

QCoro::Task<void> LogService::warning(Backend &backend, EntradaLog entrada) {
    return insertar(backend, "warning", std::move(entrada));
}

std::string textoDeError(const std::exception_ptr &error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so no error gives an empty text.
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Error desconocido";
    }
}

}  // namespace qx

#pragma once
// Helpers of the realtime, accounts and storage tests of the embedded backend.

#include <QCoro/QCoroTask>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace componentes {

// Runs a task to completion on a local event loop and returns its value or rethrows its
// exception (QCoro's waitFor never returns when the task throws).
template <typename T>
T esperar(QCoro::Task<T> &&tarea) {
    QEventLoop bucle;
    bool hecho = false;
    std::exception_ptr error;
    using Guardado = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Guardado> valor;
    auto envoltura = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(tarea);
                valor.emplace(true);
            } else {
                valor.emplace(co_await std::move(tarea));
            }
        } catch (...) {
            error = std::current_exception();
        }
        hecho = true;
        bucle.quit();
    };
    auto corrutina = envoltura();
    if (!hecho) bucle.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*valor);
}

}  // namespace componentes

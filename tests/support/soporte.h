#pragma once
// Helpers shared by the tests.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qxtest {

// Runs a task to completion on a local event loop and returns its value, or rethrows
// its exception (QCoro 0.8's waitFor never returns when the task throws).
template <typename T> T esperar(QCoro::Task<T> &&tarea) {
    QEventLoop bucle;
    bool hecho = false;
    std::exception_ptr error;
    std::optional<T> valor;
    auto envoltura = [&]() -> QCoro::Task<void> {
        try {
            valor.emplace(co_await std::move(tarea));
        } catch (...) {
            error = std::current_exception();
        }
        hecho = true;
        // A task that finished before the loop started needs no wake-up.
        if (bucle.isRunning()) bucle.quit();
    };
    auto corrutina = envoltura();
    if (!hecho) bucle.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*valor);
}

inline void esperar(QCoro::Task<void> &&tarea) {
    QEventLoop bucle;
    bool hecho = false;
    std::exception_ptr error;
    auto envoltura = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(tarea);
        } catch (...) {
            error = std::current_exception();
        }
        hecho = true;
        // A task that finished before the loop started needs no wake-up.
        if (bucle.isRunning()) bucle.quit();
    };
    auto corrutina = envoltura();
    if (!hecho) bucle.exec();
    if (error) std::rethrow_exception(error);
}

// Whether `tarea` ran to its end before giving the event loop a turn (QCoro's tasks start
// at once): a wait on the fake clock takes no real time, so work that only waits on it
// ends there and then, however busy the machine. The task is run to its end either way;
// its failure is rethrown.
inline bool acabaEnElActo(QCoro::Task<void> &&tarea) {
    auto hecho = std::make_shared<bool>(false);
    auto envoltura = [](QCoro::Task<void> t, std::shared_ptr<bool> h) -> QCoro::Task<void> {
        co_await std::move(t);
        *h = true;
    };
    QCoro::Task<void> corrutina = envoltura(std::move(tarea), hecho);
    const bool enElActo = *hecho;
    esperar(std::move(corrutina));
    return enElActo;
}

// The schema file of the source tree.
QString archivoEsquema();
// A fresh temporary folder that lives until the process ends; from any thread.
QString carpetaTemporal();
// Where the gallery writes its pictures (created on demand). Asked for as each picture is
// saved, it first runs the check set with fijarRevisionGaleria on what is shown then.
QString carpetaGaleria();
// A check of the screens as the gallery photographs them (tests/support/textos_que_caben.h
// sets one); run only where QUEXAL_GALERIA_TEXTOS is set (the tests labelled galeria).
void fijarRevisionGaleria(void (*revision)());
// The rows of a test run on both themes: column "oscuro", rows "claro" and "oscuro".
void filasTemas();
// Processes events for `ms` milliseconds.
void procesarEventos(int ms);
// Processes events until `cond` holds or `ms` milliseconds have passed; whether it holds.
bool hasta(const std::function<bool()> &cond, int ms = 20000);
// Whether the test runs on a real X server (the `_x11` runs: scripts/en-x11.sh).
inline bool enX11() { return qgetenv("QT_QPA_PLATFORM") == "xcb"; }

}  // namespace qxtest

// For a test function that shows no window behaviour (counts, filters, pages read: the
// same data on every platform): its `_x11` run is skipped, as the offscreen run covers it.
// Not for anything a window manager can change: popups, focus, tooltips, placement.
#define QXTEST_SOLO_SIN_VENTANAS()                                                                 \
    do {                                                                                           \
        if (qxtest::enX11()) QSKIP("Solo datos: lo cubre la ejecución offscreen");                 \
    } while (false)

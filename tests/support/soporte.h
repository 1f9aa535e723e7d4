#pragma once
// Helpers shared by the tests.

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace qxtest {

// Runs a task to completion on a local event loop and returns its value (or rethrows).
template <typename T>
T esperar(QCoro::Task<T> &&task) {
    return QCoro::waitFor(std::move(task));
}
inline void esperar(QCoro::Task<void> &&task) { QCoro::waitFor(std::move(task)); }

// The schema file of the source tree.
QString archivoEsquema();
// A fresh temporary folder that lives until the process ends.
QString carpetaTemporal();
// Where the gallery writes its pictures (created on demand).
QString carpetaGaleria();
// Processes events for `ms` milliseconds.
void procesarEventos(int ms);

}  // namespace qxtest

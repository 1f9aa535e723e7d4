/*
 * Gives tests temporary folders, the gallery's output folder with its optional check, and two
 * timed waits that keep the event loop turning.
 */
#include "support/soporte.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace qxtest {

QString archivoEsquema() { return QStringLiteral(QUEXAL_SCHEMA_FILE); }

QString carpetaTemporal() {
    // Asked for from the threads of a test's devices as well as from its own.
    static QMutex cerrojo;
    static std::vector<std::unique_ptr<QTemporaryDir>> carpetas;
    auto carpeta = std::make_unique<QTemporaryDir>();
    // Read before the move below, which leaves `carpeta` null.
    const QString ruta = carpeta->path();
    // Only the shared list needs the lock; each thread creates its folder outside it.
    const QMutexLocker bloqueo(&cerrojo);
    carpetas.push_back(std::move(carpeta));
    return ruta;
}

namespace {
void (*revisionGaleria)() = nullptr;
}

void fijarRevisionGaleria(void (*revision)()) { revisionGaleria = revision; }

void filasTemas() {
    QTest::addColumn<bool>("oscuro");
    QTest::newRow("claro") << false;
    QTest::newRow("oscuro") << true;
}

QString carpetaGaleria() {
    // Runs on every call, before the path is returned, so whatever is on screen at that moment
    // gets checked.
    if (revisionGaleria && qEnvironmentVariableIsSet("QUEXAL_GALERIA_TEXTOS")) revisionGaleria();
    QString dir =
        qEnvironmentVariable("QUEXAL_GALERIA_DIR", QStringLiteral(QUEXAL_BINARY_DIR "/galeria"));
    QDir().mkpath(dir);
    return dir;
}

// With `ms` at 0 no events are processed.
void procesarEventos(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool hasta(const std::function<bool()> &cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond() && t.elapsed() < ms) QTest::qWait(10);
    // Asked again after the loop, so a condition met during the last wait still counts; `cond`
    // must therefore bear repeated calls.
    return cond();
}

}  // namespace qxtest

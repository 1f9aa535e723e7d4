/*
 * Runs an import as one coroutine in three stages: a worker thread parses the bytes, the
 * repository stores the result, and a second worker thread destroys the stored copy. The shared
 * Estado carries progress out and the cancel request in.
 */
#include "shared/procesos/proceso_importacion_bc3.h"

#include "core/util/hilo_de_trabajo.h"
#include "shared/bc3/importacion_bc3.h"

#include <QCoro/QCoroFuture>

#include <new>
#include <optional>

namespace qx {

QCoro::Task<ProcesoImportacionBc3::Importado>
ProcesoImportacionBc3::importar(PresupuestoCapituladoRepository repo, QByteArray bytes,
                                QString nombreArchivo, std::shared_ptr<Estado> estado) {
    std::optional<ImportacionBc3::Lectura> leido;
    std::exception_ptr fallo;
    {
        const auto hilo = arrancarHilo(
            [&] {
                // Throwing from here is what breaks off the reading; int() truncates, so a part of
                // 0.2567 is shown as 256.
                const auto avance = [&estado](double parte) {
                    if (estado->cancelada) throw Cancelada();
                    estado->milesimas = int(parte * 1000);
                };
                leido = ImportacionBc3::leer(bytes, nombreArchivo, avance);
                // The file's bytes are no longer needed while the budget is stored.
                bytes = QByteArray();
            },
            fallo);
        co_await hilo.fin;
    }
    if (fallo) {
        // Memory exhaustion gets a text of its own; other exceptions, Cancelada among them, leave
        // this block unchanged.
        try {
            std::rethrow_exception(fallo);
        } catch (const std::bad_alloc &) {
            throw std::runtime_error("No hay memoria suficiente para leer el archivo.");
        }
    }
    // Catches a cancel that came after the last progress call, while nothing is stored yet.
    if (estado->cancelada) throw Cancelada();
    estado->milesimas = 1000;
    estado->guardando = true;
    // Copied out because the reset below destroys the reading that holds it.
    const QString aviso = leido->aviso;
    PresupuestoCapitulado presupuesto = std::move(leido->presupuesto);
    leido.reset();
    PresupuestoCapitulado guardado = co_await repo.crearCon(std::move(presupuesto));
    Importado importado{guardado.id, aviso};
    // Its items (thousands of them) are let go off the window's thread.
    {
        std::exception_ptr sinFallo;
        const auto hilo =
            arrancarHilo([&guardado] { guardado = PresupuestoCapitulado(); }, sinFallo);
        co_await hilo.fin;
    }
    co_return importado;
}

}  // namespace qx

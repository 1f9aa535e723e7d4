#pragma once
// A BC3 file imported as a new chaptered budget with the window's thread kept free: the
// file is decoded, read and checked (ImportacionBc3::leer) on a thread of its own, which
// tells how far it has gone and stops when the user cancels; only a budget read whole is
// then stored, with its chapters, in the write that creates it
// (PresupuestoCapituladoRepository::crearCon, which builds its row off the window's thread
// too; the embedded backend writes it on a connection and thread of its own when its
// database is a file). A file refused, a reading cancelled or a failed write store nothing
// and take no number.

#include "shared/repositories/presupuesto_capitulado_repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace qx {

class ProcesoImportacionBc3 {
public:
    // An import under way, shared with its reading thread: how far the reading has gone in
    // thousandths, whether the user cancelled it, and whether the reading is over and the
    // budget is being stored (from then on it can no longer be cancelled).
    struct Estado {
        std::atomic<int> milesimas{0};
        std::atomic<bool> cancelada{false};
        std::atomic<bool> guardando{false};
    };

    // Thrown when the user cancelled the reading: nothing was stored.
    class Cancelada : public std::runtime_error {
    public:
        Cancelada() : std::runtime_error("Importación cancelada") {}
    };

    // The budget stored: its id, and the notice for the user ("" or why its chapters do
    // not add up to the file's total).
    struct Importado {
        std::string id;
        QString aviso;
    };

    // Reads `bytes` (the file `nombreArchivo`) and stores the budget it holds. A file that
    // cannot be read throws its Spanish text (std::runtime_error; "No hay memoria suficiente
    // para leer el archivo." when memory runs out), a cancelled reading throws Cancelada,
    // and failures of the write reach the caller.
    static QCoro::Task<Importado> importar(PresupuestoCapituladoRepository repo, QByteArray bytes,
                                           QString nombreArchivo, std::shared_ptr<Estado> estado);
};

}  // namespace qx

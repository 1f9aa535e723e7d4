#pragma once
// Importing a BC3 file as a new chaptered budget: the bytes are decoded (UTF-8, else the
// code page the file declares), the file name loses its ".bc3", the budget is read, and
// only then is it created, numbered and stored with its chapters in one verified write.
// A file that cannot be read stores nothing and takes no number; a failed write leaves
// no budget behind.

#include "shared/models/presupuesto_capitulado.h"
#include "shared/repositories/presupuesto_capitulado_repository.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace qx {

class ImportacionBc3 {
public:
    // "Obra.BC3" → "Obra"; any other name unchanged.
    static QString sinExtension(const QString &nombreArchivo);
    // The budget the file holds, not stored: the parsed title (the file name when the
    // parsed one is empty) and chapters, state "borrador", no client and no notes.
    // Throws std::runtime_error (Spanish) for an empty file.
    static PresupuestoCapitulado leer(const QByteArray &bytes, const QString &nombreArchivo);
    // leer(), then the budget created with its content. Returns it as stored.
    static QCoro::Task<PresupuestoCapitulado> importar(PresupuestoCapituladoRepository repo,
                                                       QByteArray bytes, QString nombreArchivo);
};

}  // namespace qx

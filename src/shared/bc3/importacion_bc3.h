#pragma once
// A BC3 file the user picked, as the budget it holds: the bytes decoded (UTF-8, else the
// code page the file declares), the file name without its ".bc3", the budget read. The
// importer stores the result only once it is read, with its chapters in the same write
// that creates it (PresupuestoCapituladoRepository::crearCon): a file that cannot be read,
// or from which no chapter can be built, stores nothing and takes no number.

#include "shared/bc3/bc3_parser.h"
#include "shared/models/presupuesto_capitulado.h"

#include <QByteArray>
#include <QString>

namespace qx {

class ImportacionBc3 {
public:
    // The budget read and what the user is told about it after storing it: "" or the
    // sentences saying that its chapters do not add up to the total the file states, and
    // which chapters' stated prices are not their items' sums.
    struct Lectura {
        PresupuestoCapitulado presupuesto;
        QString aviso;
    };

    // "Obra.BC3" → "Obra"; any other name unchanged.
    static QString sinExtension(const QString &nombreArchivo);
    // The budget the file holds, not stored: the parsed title (the file name when the
    // parsed one is empty) and chapters, state "borrador", no client and no notes.
    // Throws std::runtime_error (Spanish) for an empty file, for a file without
    // chapters («El archivo BC3 no tiene capítulos») and for every file Bc3Parser::leer
    // refuses (cut short, a record not closed, a NUL character, an amount that is not a
    // finite number, more than it may build). `avance` and `limites` as Bc3Parser::leer
    // takes them.
    static Lectura leer(const QByteArray &bytes, const QString &nombreArchivo,
                        const Bc3Parser::Avance &avance = {},
                        const Bc3Parser::Limites &limites = {});
};

}  // namespace qx

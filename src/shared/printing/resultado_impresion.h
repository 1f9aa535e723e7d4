#pragma once
// What became of a printout: which way it went (shared as a file, straight to a printer
// by name, or through the print dialog), whether it got there, and what to tell the user.

#include <QString>

namespace qx {

struct EleccionImpresora {
    enum class Via { Compartir, Directa, Dialogo };
    Via via = Via::Dialogo;
    QString impresora;  // Directa: the printer
    QString aviso;      // Dialogo: why the configured printer was not used, or empty
};

struct ResultadoImpresion {
    EleccionImpresora::Via via = EleccionImpresora::Via::Dialogo;
    bool impreso = false;  // shared, accepted by the spooler, or printed from the dialog
    QString impresora;     // the printer of a direct print
    QString archivo;       // the file written when shared
    QString aviso;         // for the user: why it did not print, or where it went instead
};

}  // namespace qx

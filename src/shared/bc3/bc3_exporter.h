#pragma once
// Writes one chaptered budget as the text of a FIEBDC-3 (BC3) exchange file: the
// records ~V and ~K, then for each chapter its items' concepts, its own concept and its
// decomposition, then the root's concept and decomposition. One record a line, each
// ending in "\n". What travels: the title, the date, the chapters in order with their
// titles, and each item's name, unit, unit price and total units; nothing else.
//
// Codes: the root is the title's upper-case letters and digits (A-Z, 0-9, at most 12,
// "PRES" when none) and "##"; chapter n is "C" + n (two digits at least) + "#"; item m
// of chapter n is "P" + n (two digits) + m (three digits).
//
// The text is meant to be written as ISO 8859-1 (CodificacionBc3::codificar), the
// character set the ~V record declares.

#include "shared/models/presupuesto_capitulado.h"

#include <QDateTime>
#include <QString>

namespace qx {

class Bc3Exporter {
public:
    static QString exportar(const PresupuestoCapitulado &presupuesto);

    // A number: without decimals when it has no fractional part ("12", "-5", "0"),
    // otherwise with two, rounded half away from zero ("12.50", "0.33").
    static QString precio(double valor);
    // A field: every "|" and line break one blank, then trimmed.
    static QString escapar(const QString &texto);
    // The root's code stem (without "##").
    static QString sanitizarCodigo(const QString &titulo);
    // The BC3 unit of a budget unit: "kg", "m2", "m3", "h", else "Ud".
    static QString unidad(const std::string &unidadMedida);
    // DDMMYY of the local calendar day of `fecha`.
    static QString fecha(const QDateTime &fecha);
};

}  // namespace qx

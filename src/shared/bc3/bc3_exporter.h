#pragma once
// Writes one chaptered budget as the text of a FIEBDC-3 (BC3) exchange file: the
// records ~V and ~K, then for each chapter its items' concepts, its own concept and its
// decomposition, then the root's concept and decomposition. One record a line, each
// ending in "\n". What travels: the title, the date, the chapters in order with their
// titles, and each item's name, unit, unit price and total units; nothing else. Read
// back (Bc3Parser), the file gives the same chapters, items, quantities, prices, units
// and totals, and its names and titles with the same characters.
//
// Codes: the root is the title's upper-case letters and digits (A-Z, 0-9, at most 12,
// "PRES" when none) and "##"; chapter n is "C" + n (two digits at least) + "#"; item m
// of chapter n is "P" + n (two digits at least) + m written with the same number of
// digits throughout the file (cifrasPartida): three, or more when a chapter has more
// than 999 items. That fixed width keeps every item's code its own (with a width per
// number, item 10.1001 and item 101.1 would both be P101001), and the same budget always
// gets the same codes.
//
// The text is meant to be written as Windows-1252 (CodificacionBc3::codificar), the
// character set the ~V record declares.

#include "shared/models/presupuesto_capitulado.h"

#include <QDateTime>
#include <QString>

namespace qx {

class Bc3Exporter {
public:
    static QString exportar(const PresupuestoCapitulado &presupuesto);

    // Digits of the item numbers in the items' codes: those of the largest chapter's
    // number of items, three at least.
    static int cifrasPartida(const PresupuestoCapitulado &presupuesto);

    // Decimals written, the ones the ~K record declares: quantities (yields) and unit
    // prices keep what they hold up to these; chapter and budget totals are money.
    static constexpr int kDecimalesCantidad = 6;
    static constexpr int kDecimalesPrecio = 6;
    static constexpr int kDecimalesImporte = 2;

    // `valor` rounded half away from zero to `maxDecimales`, written with a point and
    // no grouping: without decimals when whole ("12", "-5", "0"), otherwise with the
    // decimals it holds, at least `minDecimales` ("12.50" with two, "0.333").
    static QString numero(double valor, int maxDecimales, int minDecimales);
    // A unit price: 12.5 → "12.50", 12 → "12", 10.3125 → "10.3125".
    static QString precio(double valor);
    // A quantity: 15 → "15", 12.5 → "12.5", 0.440625 → "0.440625".
    static QString cantidad(double valor);
    // A total: 347.5 → "347.50", 0.333 → "0.33".
    static QString importe(double valor);
    // The ~K record, with its line feed.
    static QString coeficientes();
    // A field: every "|" and line break one blank, then trimmed.
    static QString escapar(const QString &texto);
    // The root's code stem (without "##").
    static QString sanitizarCodigo(const QString &titulo);
    // The BC3 unit of a budget unit: "kg", "m2", "m3", "m", "h", "ud" for "unidad" and
    // an empty unit, and any other unit (one read from a file) as it is, through escapar.
    static QString unidad(const std::string &unidadMedida);
    // DDMMYY of the local calendar day of `fecha`.
    static QString fecha(const QDateTime &fecha);
};

}  // namespace qx

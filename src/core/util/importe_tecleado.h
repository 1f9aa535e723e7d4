#pragma once
// The one reader of amounts typed by a person. Spanish users write "12,50" and some
// "12.50"; with both marks, the point groups thousands and the comma starts the
// decimals ("1.234,56"); several points are thousands too ("1.234.567"). A single mark
// is always the decimal mark, so "1.234" reads 1.234. Blanks around the number and a
// trailing euro sign are allowed. Anything else (letters, exponents, "nan", a second
// comma, misplaced groups, more decimals than allowed, a sign where none is allowed)
// is refused with a Spanish text for the field, never read as 0.

#include <QString>
#include <QStringView>

namespace qx {

enum class ErrorImporte {
    Ninguno,
    Vacio,  // nothing typed: each caller decides what empty means
    NoEsNumero,
    Negativo,             // a minus sign where the amount cannot be negative
    DemasiadosDecimales,  // more places than the field takes
};

struct LecturaImporte {
    double valor = 0.0;
    ErrorImporte error = ErrorImporte::Ninguno;
    int maxDecimales = 2;

    bool ok() const { return error == ErrorImporte::Ninguno; }
    // The inline error for the field ("" when the reading is good).
    QString mensaje() const;
};

struct OpcionesImporte {
    int maxDecimales = 2;
    bool permitirNegativo = false;
};

LecturaImporte leerImporte(QStringView texto, OpcionesImporte opciones = {});

}  // namespace qx

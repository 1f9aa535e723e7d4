#pragma once
// Money and decimal numbers. Amounts are double euros, summed unrounded; they are
// rounded only to be shown, printed or written into texts.
//
// Rounding is half away from zero on the decimal number the double stands for: the
// value is first read to 15 significant digits, which absorbs the representation
// error of decimal fractions and of a few sums or products of them, and the digits
// are then rounded. So 1.005, 2.675 and 0.01 + 0.075 round up (to 1.01, 2.68, 0.09)
// although the nearest doubles lie just below the half. Magnitudes of 1e13 and more
// (beyond any amount) are rounded on the exact binary value.
//
// Non-finite values are returned unchanged by the rounding functions and written as
// "nan", "inf" or "-inf" by the formatting ones. A result that rounds to zero is
// never written with a minus sign.

#include <QString>
#include <QStringView>

namespace qx {

// `valor` rounded to `decimales` places (0 to 15), half away from zero.
double redondear(double valor, int decimales);
// `valor` rounded to cents.
double redondear2(double valor);

// Fixed notation with a point, no grouping, exactly `decimales` places:
// 1234.5 -> "1234.50", -3.5 -> "-3.50".
QString formatearFijo(double valor, int decimales = 2);

// formatearFijo with a comma before the decimals, for an input that shows an amount in
// the Spanish form and reads it back: 1234.5 -> "1234,50", -3.5 -> "-3,50".
QString formatearFijoComa(double valor, int decimales = 2);

// The Spanish pattern "#,##0.00": a point between thousands, a comma before the
// decimals: 1234.5 -> "1.234,50", -0.5 -> "-0,50".
QString formatearNumero(double valor, int decimales = 2);

// A stored price or quantity as an input shows it: the decimal number the double stands
// for (read to 15 significant digits, as the rounding above reads it), in the Spanish
// form without grouping, no decimals when it is whole and at least `minimoDecimales`
// otherwise: 12 -> "12", 8.5 -> "8,50", 28.9256 -> "28,9256", 1519.06 -> "1519,06",
// 4.35 × 4.795 -> "20,85825". A number typed with up to 15 digits reads back as itself.
QString formatearCifraCompleta(double valor, int minimoDecimales = 2);

// formatearNumero with two decimals, a blank and the euro sign: "1.234,56 €".
QString formatearEuros(double valor);

// The Spanish currency format: two decimals, then a no-break space (U+00A0) and
// `simbolo`: "1.234,56\u00A0€".
QString formatearMoneda(double valor, QStringView simbolo = u"€");

// An amount, price or quantity a record may hold: a finite number below 1e9 in
// magnitude (1e308, infinity and NaN are not).
bool esCifraValida(double valor);

// The places a quantity is printed with: none for a whole number, three when the third
// is not zero (0.125 kg), else two (1.50).
int decimalesCantidad(double cantidad);
// A quantity with those places in the Spanish pattern: 2 -> "2", 1.5 -> "1,50",
// 0.347 -> "0,347", 1234.5 -> "1.234,50".
QString formatearCantidadNumero(double cantidad);
// A quantity in the Spanish pattern, with no decimals when it is whole (to the thousandth
// it is kept to) and with exactly `decimales` places otherwise: (7, 1) -> "7",
// (7.25, 1) -> "7,3", (7.25, 2) -> "7,25", (7.96, 1) -> "8,0", (1234.5, 1) -> "1.234,5".
QString formatearCantidadComa(double cantidad, int decimales);

// The places (two to four) a unit price is printed with so that the quantity as printed
// times the price as printed, less the discount (percent), gives `importe` to the cent:
// the fewest that do, and never more than the price has to four places, so no zeros it
// does not have (18.75 takes two where none gives the amount). 31.45 × 0.125 = 3.93 takes
// two; the net price 8.264463 of 10.00 with VAT, for 100 units (826.45), takes four.
int decimalesPrecioUnitario(double precio, double cantidad, double importe, double descuento = 0);

}  // namespace qx

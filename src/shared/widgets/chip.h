#pragma once
// The one chip of every screen: a checkable rounded pill. Not chosen it is neutral (the
// surface, the look's border and text); chosen it takes the colour it is given (the
// theme's accent when none) in one of three forms:
//   FormaChip::relleno   filled with the colour in the shade its white text reads on
//                        (`rellenoBajoBlanco`, as a main button is filled): filters,
//                        periods, series, payment methods
//   FormaChip::tenida    a catalogue family: even when not chosen it shows its name in its
//                        colour on a faint tint of it with a border of it at 30 %; chosen,
//                        filled as `relleno`, white bold text
//   FormaChip::contorno  a workshop state or a tax rate: chosen, tinted with the colour,
//                        framed in it and written in a shade of it that reads, bold
// With `transicionMs` the chip eases between its two looks over that time when it is
// checked or unchecked.
//
//   auto *todas = crearChip(QStringLiteral("Todas"), fila, QColor(), true);
//   auto *entregado = crearChip(QStringLiteral("Entregado"), fila, verde, false,
//                               FormaChip::contorno, 150);

#include <QColor>
#include <QList>
#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace qx {

enum class FormaChip { relleno, tenida, contorno };

QPushButton *crearChip(const QString &texto, QWidget *parent, const QColor &color = QColor(),
                       bool marcado = false, FormaChip forma = FormaChip::relleno,
                       int transicionMs = 0);

// Gives a chip made by crearChip another colour (an area's own), keeping its form.
void colorearChip(QAbstractButton *chip, const QColor &color);

// A row of many chips (a catalogue's families): one style sheet on the row holds the looks
// of every colour in `colores`, in `forma`, and each chip made by crearChipDeFila picks
// its own by a property, instead of a style sheet for each chip (Qt parses and polishes a
// style for every widget that has one). The row's sheet is set only when the colours
// change, and before its chips are made, so that none is polished twice.
//
//   prepararFilaChips(fila, {gris, rojo, azul}, FormaChip::tenida);
//   auto *rojos = crearChipDeFila(QStringLiteral("Carnes"), fila, rojo, false);
void prepararFilaChips(QWidget *fila, const QList<QColor> &colores, FormaChip forma);
// A chip of a row prepared by prepararFilaChips; a colour the row lacks gets its own sheet.
QPushButton *crearChipDeFila(const QString &texto, QWidget *fila, const QColor &color,
                             bool marcado);

}  // namespace qx

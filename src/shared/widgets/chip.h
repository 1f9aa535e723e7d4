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

}  // namespace qx

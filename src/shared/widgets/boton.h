#pragma once
// The buttons of every screen, one maker per kind, in the look of the theme's style sheet
// (`QXTheme::hojaEstilo`):
//   TipoBoton::principal   the one main action of a page or dialog («Guardar», «Cobrar»):
//                          filled with the accent, white text
//   TipoBoton::secundario  «Cancelar», «Volver» and actions of less weight: flat, in the
//                          faint text colour (qxVariante "tenue")
//   TipoBoton::peligro     «Eliminar», «Anular»: filled with the error colour
//
// A main button whose colour is the one its area gives (the clients' green, the budgets'
// indigo, the action colour of a clock-in) takes that colour with `rellenarBoton`; only
// the colour changes, the shape stays the theme's. A floating «Nuevo …» button is a main
// button with `qxFlotante` set (rounder and bolder, same colours). A key that shows a
// sign in a small square («✕» to clear a field, «−»/«+» by a quantity) is made with
// `crearTecla`.
//
//   auto *guardar = crearBoton(QStringLiteral("Guardar"), TipoBoton::principal, this);
//   auto *nuevo = crearBoton(QStringLiteral("Nuevo"), QColor(0x1A916E), this);

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

namespace qx {

enum class TipoBoton { principal, secundario, peligro };

QPushButton *crearBoton(const QString &texto, TipoBoton tipo, QWidget *padre);
// A main button filled with `color` (see rellenarBoton).
QPushButton *crearBoton(const QString &texto, const QColor &color, QWidget *padre);

// A square key of `lado` pixels whose text is a sign («✕», «−», «+») rather than a word:
// without the theme's padding (qxTecla), so the sign has the whole square. `tipo` gives
// its colours as for crearBoton.
QPushButton *crearTecla(const QString &signo, TipoBoton tipo, int lado, QWidget *padre);

// Fills a main button with `color`: the theme's accent (or an invalid colour) leaves the
// theme's own look; the look's secondary and error colours fill as they are; any other
// colour keeps its hue in a shade the white text reads on at 4,5:1. Lighter under the
// pointer, faded while disabled.
void rellenarBoton(QPushButton *boton, const QColor &color);

}  // namespace qx

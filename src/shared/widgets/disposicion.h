#pragma once
// Helpers for the layouts of the screens.

class QLayout;
class QScrollArea;
class QWidget;

namespace qx {

// Removes every item of `l` and of the layouts inside it; their widgets are hidden at once
// and deleted later, so that a refill shows no stale widget meanwhile.
void vaciar(QLayout *l);

// How a scroll area moves: up and down only, its body as wide as it (vertical), or also
// sideways when the body needs more width than it has (libre).
enum class Desplazamiento { vertical, libre };

// The frameless scroll area of a page or a sheet over `cuerpo` (none: set later with
// setWidget), which it resizes to its own size.
QScrollArea *crearDesplazamiento(QWidget *cuerpo, QWidget *padre,
                                 Desplazamiento forma = Desplazamiento::vertical);

}  // namespace qx

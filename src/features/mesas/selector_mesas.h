#pragma once
// The table picker of the sales screens: a grid of numbered tables per zone (interior and
// terrace), sized by the company's table counts, with the tables that have an open row in
// the kitchen marked as occupied. A tap on a free table reports a new MesaTPV, a tap on an
// occupied one the open row; either closes the picker. The picker writes nothing.
//
// Counter: both zones at once under a legend, each occupied table with its total, and a
// tag with the number of open rows; it follows the company's open tables live while it is
// open. Waiter: the zones as tabs (the interior one always), the open tables as they were
// when it was opened, no amounts.
//
// Object names for screens and tests: the dialog "selectorMesas"; each tile
// "mesa_<zone>_<n>" ("mesa_terraza_3") with the property "ocupada"; the counter's tag
// "etiquetaOcupadas" and text "sinMesas"; the tab bar "pestanasMesas"; the buttons
// "botonCerrar" (counter) and "botonCancelar" (waiter).

#include "shared/models/tpv.h"
#include "shared/repositories/cocina_repository.h"

#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace qx {

using AlElegirMesaLibre = std::function<void(const MesaTPV &)>;
using AlElegirMesaOcupada = std::function<void(const MesaEnCocina &)>;

// Opens the counter's picker over `contexto` and returns at once. It reads the open tables
// through `cocina` (a live list of its own, ended when it closes). Closes on "Cerrar" or a
// click outside without calling either callback.
QDialog *abrirSelectorMesasMostrador(QWidget *contexto, CocinaRepository cocina, int mesasInterior,
                                     int mesasTerraza, AlElegirMesaLibre onLibre,
                                     AlElegirMesaOcupada onOcupada);

// Opens the waiter's picker over `contexto` with the open tables `ocupadas` as the caller
// last received them; returns at once. Closes on "Cancelar" or a click outside without
// calling either callback.
QDialog *abrirSelectorMesasComandero(QWidget *contexto, int mesasInterior, int mesasTerraza,
                                     std::vector<MesaEnCocina> ocupadas, AlElegirMesaLibre onLibre,
                                     AlElegirMesaOcupada onOcupada);

}  // namespace qx

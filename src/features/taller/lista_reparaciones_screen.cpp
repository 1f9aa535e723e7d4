/*
 * Turns a plain widget into the repairs page: ListaTaller lays everything into it for Reparacion,
 * and its template is complete only here.
 */
#include "features/taller/lista_reparaciones_screen.h"

#include "features/taller/lista_taller.h"

namespace qx {

ListaReparacionesScreen::ListaReparacionesScreen(ContextoApp &app, bool mostrarCabecera,
                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ListaReparacionesScreen"));
    lista_ = std::make_unique<taller::ListaTaller<Reparacion>>(app, mostrarCabecera, this);
}

ListaReparacionesScreen::~ListaReparacionesScreen() = default;

}  // namespace qx

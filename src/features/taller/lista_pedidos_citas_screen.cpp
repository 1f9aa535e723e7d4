/*
 * Turns a plain widget into the orders and appointments page: ListaTaller lays everything into it
 * for PedidoCita, and its template is complete only here.
 */
#include "features/taller/lista_pedidos_citas_screen.h"

#include "features/taller/lista_taller.h"

namespace qx {

ListaPedidosCitasScreen::ListaPedidosCitasScreen(ContextoApp &app, bool mostrarCabecera,
                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ListaPedidosCitasScreen"));
    lista_ = std::make_unique<taller::ListaTaller<PedidoCita>>(app, mostrarCabecera, this);
}

ListaPedidosCitasScreen::~ListaPedidosCitasScreen() = default;

}  // namespace qx

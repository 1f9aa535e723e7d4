#include "lista_pedidos_citas_screen.h"

#include "core/util/tareas.h"
#include "features/comun/barra_pagina.h"
#include "features/taller/rasgos_taller.h"
#include "sesion/router/rutas.h"
#include "shared/widgets/indicador_progreso.h"
#include "shared/widgets/qx_theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

ListaPedidosCitasScreen::ListaPedidosCitasScreen(ContextoApp &app, bool mostrarCabecera,
                                                 QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ListaPedidosCitasScreen"));
    lista_ = std::make_unique<taller::ListaTaller<PedidoCita>>(app, mostrarCabecera, this);
}

ListaPedidosCitasScreen::~ListaPedidosCitasScreen() = default;

}  // namespace qx

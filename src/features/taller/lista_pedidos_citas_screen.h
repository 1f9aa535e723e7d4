#pragma once
// XXX

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"

#include <QWidget>

#include <memory>

namespace qx {

class ListaPedidosCitasScreen : public QWidget {
    Q_OBJECT
public:
    ListaPedidosCitasScreen(ContextoApp &app, bool mostrarCabecera, QWidget *parent = nullptr);
    ~ListaPedidosCitasScreen() override;

private:
    std::unique_ptr<taller::ListaTaller<PedidoCita>> lista_;
};

}  // namespace qx

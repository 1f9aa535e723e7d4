#pragma once
// The full list of the workshop's orders and appointments, in every state, with the
// workshop lists' search, state chips and cards (features/taller/lista_taller.h). With
// `mostrarCabecera` a header row leads the page; inside the sales screens' sheets it does not.

#include "sesion/contexto_app.h"
#include "shared/models/taller.h"

#include <QWidget>

#include <memory>

namespace qx {

namespace taller {
template <typename R> class ListaTaller;
}

class ListaPedidosCitasScreen : public QWidget {
    Q_OBJECT
public:
    ListaPedidosCitasScreen(ContextoApp &app, bool mostrarCabecera, QWidget *parent = nullptr);
    ~ListaPedidosCitasScreen() override;

private:
    std::unique_ptr<taller::ListaTaller<PedidoCita>> lista_;
};

}  // namespace qx

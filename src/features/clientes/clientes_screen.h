#pragma once
// "/clientes": the small menu of the client area, with the list and a new client file.

#include "sesion/contexto_app.h"
#include "shared/widgets/menu_screen.h"

namespace qx {

class ClientesScreen : public MenuScreen {
    Q_OBJECT
public:
    explicit ClientesScreen(ContextoApp &app, QWidget *parent = nullptr);
};

}  // namespace qx

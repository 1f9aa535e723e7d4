#pragma once
// "/clientes": the small menu of the client area, with the list and a new client file.

#include "features/comun/menu_rutas.h"
#include "sesion/contexto_app.h"

namespace qx {

class ClientesScreen : public MenuRutas {
    Q_OBJECT
public:
    explicit ClientesScreen(ContextoApp &app, QWidget *parent = nullptr);
};

}  // namespace qx

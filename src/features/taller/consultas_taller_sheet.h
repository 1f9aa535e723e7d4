#pragma once
// The workshop lists opened over the sales screens: one list in a tall sheet (the
// counter's "Reparaciones" and "Pedidos / citas"), or both as the two tabs of the
// waiter's "Consultas" sheet. Each list is shown without its own header.

#include "sesion/contexto_app.h"
#include "shared/widgets/dialog_redondeado.h"

namespace qx {

class ConsultasTallerSheet : public DialogRedondeado {
public:
    // Both lists as tabs ("Consultas"), or one of them alone.
    enum class Contenido { Ambas, Reparaciones, PedidosCitas };
    ConsultasTallerSheet(QWidget *padre, ContextoApp &app, Contenido que);
};

void abrirListaReparaciones(QWidget *sobre, ContextoApp &app);
void abrirListaPedidosCitas(QWidget *sobre, ContextoApp &app);
void mostrarConsultasTaller(QWidget *sobre, ContextoApp &app);

}  // namespace qx

#pragma once
// One budget of the list: number and state, title and client, the total without VAT and
// the date; "Imprimir PDF", "Editar" and the delete icon.

#include "features/presupuestos/lista_presupuestos_controlador.h"
#include "sesion/contexto_app.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

namespace qx {

class PresupuestoCapituladoCard : public QFrame {
    Q_OBJECT
public:
    PresupuestoCapituladoCard(const PresupuestoCapitulado &p, QWidget *parent);
Q_SIGNALS:
    void abrir();
    void imprimir();
    void borrar();
};

}  // namespace qx

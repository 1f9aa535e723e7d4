#include "features/caja/dialogo_caja.h"

namespace qx {

void mostrarDialogoAbrirCaja(QWidget *contexto, ContextoApp &app) {
    (void)contexto;
    (void)app;
}

void mostrarDialogoCerrarCaja(QWidget *contexto, ContextoApp &app, const CajaState &caja) {
    (void)contexto;
    (void)app;
    (void)caja;
}

}  // namespace qx

#include "features/home/resumen_periodo_taller.h"

namespace qx {

void mostrarResumenPeriodoTaller(QWidget *contexto, ContextoApp &app, const std::string &empresaId,
                                 std::optional<QDateTime> inicio, bool esAvisoMensual) {
    (void)contexto;
    (void)app;
    (void)empresaId;
    (void)inicio;
    (void)esAvisoMensual;
}

}  // namespace qx

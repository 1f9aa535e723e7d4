#include "sesion/entorno_impresion.h"

namespace qx {

void EntornoImpresion::completarConSistema(const Backend &backend) {
    if (!impresoras) impresoras = std::make_shared<ImpresorasSistema>();
    if (!compartir)
        compartir = std::make_shared<CompartirEnCarpeta>(CompartirEnCarpeta::carpetaPorDefecto());
    if (!logos) logos = std::shared_ptr<FuenteLogos>(LogosAlmacen::paraBackend(backend));
}

}  // namespace qx

#include "features/update/update_service.h"

namespace qx {

QCoro::Task<void> UpdateService::comprobar(QWidget *contexto, bool forzar) {
    (void)contexto;
    (void)forzar;
    co_return;
}

}  // namespace qx

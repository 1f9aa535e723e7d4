#pragma once
// The detail of one closing: times, people, and the amounts per payment method.

#include "core/util/turno_cargas.h"
#include "sesion/contexto_app.h"
#include "shared/models/cierre_caja.h"
#include "shared/repositories/historial_cierres_repository.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QWidget>

#include <chrono>
#include <vector>

namespace qx {

class DialogDetalleCierre : public QWidget {
public:
    static QWidget *crear(const CierreCaja &cierre, QWidget *padre);
    // The methods shown, in order, with their amount and ticket count.
    struct Bloque {
        std::string metodo;
        double importe = 0;
        int tickets = 0;
    };
    static std::vector<Bloque> bloques(const CierreCaja &cierre);
};

}  // namespace qx

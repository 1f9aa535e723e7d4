#pragma once
// The time clock of one company: clocking an employee in and out, and reading the worked
// periods (fichajes) for the hours report.
//
// Clocking in marks the employee's row (fichado, fichado_desde). Clocking out is one
// backend procedure, registrar_salida_fichaje, that writes the fichajes row and only
// then clears the mark, in one transaction: a failure leaves the employee clocked in
// with the entry time intact, so worked time is never lost. The procedure is keyed by
// the new row's id, so repeating a call whose answer was lost writes nothing twice.

#include "core/backend/backend.h"
#include "shared/models/fichaje.h"
#include "shared/models/qx_user.h"

#include <QCoro/QCoroTask>
#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

namespace qx {

class FichajeRepository {
public:
    FichajeRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // The company's `limite` latest periods, by entry time descending.
    QCoro::Task<std::vector<Fichaje>> ultimos(int limite);
    // The periods whose entry lies in [desde, hasta), by entry time descending.
    QCoro::Task<std::vector<Fichaje>> entre(QDateTime desde, QDateTime hasta);

    // The periods still open: the employees at work now (fichado), each as a period from
    // its fichado_desde with no exit and no row id, by entry time descending. Their
    // fichajes row is written only at the exit.
    QCoro::Task<std::vector<Fichaje>> enCurso();

    // Marks the employee at work since `ahora` (by id and company).
    QCoro::Task<void> registrarEntrada(std::string empleadoId, QDateTime ahora);
    // Closes the employee's open period at `ahora` under the row id `fichajeId`: the
    // stored row, or none when the employee was not clocked in (nothing written).
    QCoro::Task<std::optional<Fichaje>> registrarSalida(QXUser empleado, QDateTime ahora,
                                                        std::string fichajeId);

private:
    static std::vector<Fichaje> leer(const Json &filas);

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

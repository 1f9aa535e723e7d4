#pragma once
// Chaptered budgets of one company (`presupuestos_capitulados`). For now only what the
// "Nuevo" page needs: storing a new, empty budget with the company's next number.

#include "core/backend/backend.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <string>

namespace qx {

class PresupuestoCapituladoRepository {
public:
    PresupuestoCapituladoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Counts the company's budgets and stores an empty one (new random id, number = that
    // count + 1, empty title, state "borrador", no chapters, dated now) with a verified
    // write. Answers its id. Failures reach the caller.
    QCoro::Task<std::string> crear();

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

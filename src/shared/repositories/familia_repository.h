#pragma once
// The product families of one company: a realtime list in their order, and writes by
// id within the company.

#include "core/backend/backend.h"
#include "shared/models/familia.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <string>
#include <vector>

namespace qx {

class FamiliaRepository {
public:
    FamiliaRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    // Ordered by `orden`, highest first.
    std::unique_ptr<Flujo<std::vector<Familia>>> streamFamilias();
    // Every family of the company, in the order the backend keeps them.
    QCoro::Task<std::vector<Familia>> todas();
    QCoro::Task<void> crear(Familia familia);
    // Several new families in one write: all of them or none.
    QCoro::Task<void> crear(std::vector<Familia> familias);
    QCoro::Task<void> actualizar(Familia familia);
    // The family's products are not touched.
    QCoro::Task<void> borrar(std::string familiaId);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

#pragma once
// The PINs of one company's people: an employee's PIN (empleados.pin) and the
// administrator PIN (config.pin_admin). Every write is filtered by the company, and an
// employee's also by its id, so a PIN is only ever written on a row of this company.
//
// A PIN still kept in plain digits (rows from before PINs were hashed) is replaced by
// its stored form at its first match; that rewrite is a secondary step whose failure is
// only logged: the PIN was right.

#include "core/backend/backend.h"
#include "shared/models/qx_user.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <string>

namespace qx {

class EmpleadoRepository {
public:
    EmpleadoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    const std::string &empresaId() const { return empresaId_; }

    // Checks a typed PIN against the employee's record as the caller holds it. A match
    // on a plain PIN starts its rewrite without waiting for it. False when the employee
    // has no PIN.
    QCoro::Task<bool> comprobarPin(QXUser empleado, QString tecleado);

    // Writes the stored form of `pin` over the employee's PIN (by id and company). A
    // company-less repository writes nothing. A failed write reaches the caller.
    QCoro::Task<void> guardarPin(std::string empleadoId, std::string pin);

    struct PinAdmin {
        bool correcto = false;
        // The stored form written over a plain PIN that matched; none otherwise (also
        // when that write failed).
        std::optional<std::string> guardado;
    };
    // Checks a typed administrator PIN against `almacenado` (the PIN in force). A match
    // on a plain PIN writes its stored form in the company's config row, and waits for
    // that write.
    QCoro::Task<PinAdmin> comprobarPinAdmin(std::string almacenado, QString tecleado);

    // Writes the stored form of a new administrator PIN (4 to 6 digits) into the
    // company's config row and returns it. Throws with a Spanish text for a PIN that is
    // not 4 to 6 digits, a company-less repository, a failed write, and a write that
    // matched no config row.
    QCoro::Task<std::string> guardarPinAdmin(std::string pin);

private:
    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx

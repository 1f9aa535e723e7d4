#pragma once
// One company's people: the staff list (realtime, active and inactive), creating,
// editing, switching and deleting employees, and their PINs: an employee's PIN
// (empleados.pin) and the administrator PIN (config.pin_admin). Every write is filtered
// by the company, and an employee's also by its id, so nothing is ever written on a row
// of another company.
//
// A PIN still kept in plain digits (rows from before PINs were hashed) is replaced by
// its stored form at its first match; that rewrite is a secondary step whose failure is
// only logged: the PIN was right.

#include "core/backend/backend.h"
#include "shared/models/qx_user.h"
#include "shared/repositories/flujo.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qx {

class EmpleadoRepository {
public:
    EmpleadoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    const std::string &empresaId() const { return empresaId_; }

    // Every employee of the company, active and inactive, in the order the stream gives.
    std::unique_ptr<Flujo<std::vector<QXUser>>> stream();
    static std::vector<QXUser> desdeFilas(const Json &filas, const std::string &empresaId);

    // What an edit does to the stored PIN.
    struct CambioPin {
        enum class Tipo { mantener, nuevo, quitar } tipo = Tipo::mantener;
        std::string pin;  // the typed digits, for `nuevo`
        static CambioPin mantener() { return {}; }
        static CambioPin nuevo(std::string pin) { return {Tipo::nuevo, std::move(pin)}; }
        static CambioPin quitar() { return {Tipo::quitar, {}}; }
    };

    // Inserts the employee under this company (its own id, apellidos and dni null, no
    // clock state); `pin`, when given, in stored form. A PIN that is not 4 to 6 digits
    // is refused (std::invalid_argument) before anything is written.
    QCoro::Task<void> crear(QXUser empleado, std::optional<std::string> pin);
    // Writes name, e-mail, role, active flag, clock flag and avatar of the employee's
    // row (by id and company), and the PIN as `pin` says. apellidos, dni and the clock
    // state are not touched.
    QCoro::Task<void> actualizar(QXUser empleado, CambioPin pin);
    QCoro::Task<void> cambiarActivo(std::string empleadoId, bool activo);
    QCoro::Task<void> eliminar(std::string empleadoId);

    // Records a wrong PIN in the error log (a warning; never the digits), without waiting.
    // `operacion` says where ("fichaje_pin_incorrecto", "informes_pin_incorrecto").
    void anotarPinIncorrecto(std::string operacion, std::string empleadoId, std::string mensaje);

    // Checks a typed PIN of the employee. The backend checks it (comprobar_pin_empleado),
    // counting wrong PINs, and rewrites an older stored form itself; it throws
    // PinBloqueado while too many wrong PINs lock the employee. A hosted database not yet
    // updated has no such procedure: the PIN is then checked against the employee's
    // record as the caller holds it, and a match on an older form starts its rewrite
    // without waiting for it. False when the employee has no PIN.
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
    // Checks a typed administrator PIN. The backend checks it (comprobar_pin_admin, which
    // counts wrong PINs and rewrites an older stored form itself); it throws PinBloqueado
    // while too many wrong PINs lock it. Without that procedure (a hosted database not
    // yet updated) it is checked against `almacenado` (the PIN in force), and a match on
    // an older form writes its stored form in the company's config row, waiting for that
    // write.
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

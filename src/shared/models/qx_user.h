#pragma once
// An account that signs in, and every employee of a company: one empleados row each.

#include "core/util/json.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <string_view>

namespace qx {

// In index order. Stored in empleados.rol by value name.
enum class UserRole { admin, encargado, camarero, fichaje };

// "admin", "encargado", "camarero", "fichaje".
std::string_view nombreUserRole(UserRole rol);
// "admin", "encargado" and "fichaje" give those roles; any other text, a value that is
// not text and none give camarero ("proveedor", the maker's support account, included).
UserRole userRoleDesde(const Json &valor);
UserRole userRoleDesdeTexto(std::string_view texto);

// A value, never changed in place.
struct QXUser {
    std::string id;
    std::string empresaId;  // "" for an account without a company
    std::string nombre;
    std::optional<std::string> apellidos;
    std::optional<std::string> dni;
    std::string email;
    UserRole rol = UserRole::camarero;
    bool activo = true;
    // The PIN in stored form or still in plain digits (see pin_almacenado.h); none or
    // empty: the employee has no PIN.
    std::optional<std::string> pin;
    bool tieneFichaje = false;
    bool fichado = false;
    std::optional<QDateTime> fichadoDesde;  // UTC
    std::optional<std::string> avatarId;
    // The maker's support account. Set by the sign-in code only; never read from or
    // written to a row.
    bool esProveedor = false;

    bool operator==(const QXUser &) const = default;

    // From a whole empleados row. `id` must be text; the other texts and flags must have
    // their type or be null (ErrorTipo otherwise). `rol` follows userRoleDesde;
    // `fichado_desde` that is not a date-time text reads as none. avatar_url is not kept.
    static QXUser fromRow(const Json &fila);
    // The empleados row of every member but esProveedor (avatar_url is not written).
    Json toRow() const;

    // nombre + " " + apellidos, or nombre alone when apellidos is none or empty.
    std::string nombreCompleto() const;
};

}  // namespace qx

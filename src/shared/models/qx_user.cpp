/*
 * Turns an empleados row into a QXUser and back. fromRow reads column by column, giving absent
 * ones a start value or none, and passes rol through userRoleDesde; toRow writes the role with
 * nombreUserRole. The role functions have to agree: a role named in nombreUserRole but not in
 * userRoleDesdeTexto would be written and then read back as camarero.
 */
#include "shared/models/qx_user.h"

#include "core/util/fechas.h"
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"

namespace qx {

std::string_view nombreUserRole(UserRole rol) {
    switch (rol) {
    case UserRole::admin:
        return "admin";
    case UserRole::encargado:
        return "encargado";
    case UserRole::camarero:
        return "camarero";
    case UserRole::fichaje:
        return "fichaje";
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return "camarero";
}

// The match is exact, so "Admin" gives camarero, not admin.
UserRole userRoleDesdeTexto(std::string_view texto) {
    if (texto == "admin") return UserRole::admin;
    if (texto == "encargado") return UserRole::encargado;
    if (texto == "fichaje") return UserRole::fichaje;
    return UserRole::camarero;
}

UserRole userRoleDesde(const Json &valor) {
    return valor.is_string() ? userRoleDesdeTexto(valor.get_ref<const std::string &>())
                             : UserRole::camarero;
}

QXUser QXUser::fromRow(const Json &fila) {
    QXUser u;
    const auto id = leerTexto(fila, "id");
    // id is the only column whose absence stops the read.
    if (!id) throw ErrorTipo("id", "Falta 'id' en la fila de empleados");
    u.id = *id;
    u.empresaId = leerTexto(fila, "empresa_id", "");
    u.nombre = leerTexto(fila, "nombre", "");
    u.apellidos = leerTexto(fila, "apellidos");
    u.dni = leerTexto(fila, "dni");
    u.email = leerTexto(fila, "email", "");
    const Json *rol = buscarClave(fila, "rol");
    u.rol = rol ? userRoleDesde(*rol) : UserRole::camarero;
    u.activo = leerBool(fila, "activo", true);
    u.pin = leerTexto(fila, "pin");
    u.tieneFichaje = leerBool(fila, "tiene_fichaje", false);
    u.fichado = leerBool(fila, "fichado", false);
    // The time is kept as its instant in UTC: one read as 10:00 at +02:00 is stored as 08:00.
    if (const Json *desde = buscarClave(fila, "fichado_desde"); desde && desde->is_string())
        if (const auto d = leerFechaIso(desde->get_ref<const std::string &>()))
            u.fichadoDesde = d->toUTC();
    u.avatarId = leerTexto(fila, "avatar_id");
    return u;
}

// All thirteen keys are in the row on each call, whatever the members hold.
Json QXUser::toRow() const {
    return Json{
        {"id", id},
        {"empresa_id", empresaId},
        {"nombre", nombre},
        {"apellidos", oNulo(apellidos)},
        {"dni", oNulo(dni)},
        {"email", email},
        {"rol", std::string(nombreUserRole(rol))},
        {"activo", activo},
        {"pin", oNulo(pin)},
        {"tiene_fichaje", tieneFichaje},
        {"fichado", fichado},
        {"fichado_desde", oNulo(fichadoDesde)},
        {"avatar_id", oNulo(avatarId)},
    };
}

std::string QXUser::nombreCompleto() const {
    if (apellidos && !apellidos->empty()) return nombre + " " + *apellidos;
    return nombre;
}

}  // namespace qx

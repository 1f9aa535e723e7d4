/*
 * Reads the two tracking answers. VistaSeguimiento::fromRow looks at verificado first and reads a
 * record only when it is true; ResultadoAceptacion::fromRow reads each of its fields
 * independently.
 */
#include "shared/models/seguimiento.h"

namespace qx {

namespace {

// Only the JSON value true counts: 1, "true", null or a missing key give false.
bool verdaderoSeguimiento(const Json &respuesta, const char *clave) {
    return respuesta.is_object() && respuesta.value(clave, Json()) == Json(true);
}

}  // namespace

VistaSeguimiento VistaSeguimiento::fromRow(const Json &respuesta) {
    VistaSeguimiento v;
    v.verificado = verdaderoSeguimiento(respuesta, "verificado");
    if (!v.verificado) {
        const Json segundos =
            respuesta.is_object() ? respuesta.value("bloqueado_segundos", Json()) : Json();
        if (segundos.is_number_integer()) v.bloqueadoSegundos = segundos.get<long long>();
        return v;
    }
    // verificado being true already proves that respuesta is an object, which value() needs.
    if (respuesta.value("tipo", Json()) == Json("pedido")) {
        Json fila = respuesta;
        // The number is put under numero_pedido in a copy, since respuesta is const.
        fila["numero_pedido"] = respuesta.value("numero_reparacion", Json());
        v.pedido = PedidoCita::fromRow(fila);
    } else {
        v.reparacion = Reparacion::fromRow(respuesta);
    }
    return v;
}

ResultadoAceptacion ResultadoAceptacion::fromRow(const Json &respuesta) {
    ResultadoAceptacion r;
    r.verificado = verdaderoSeguimiento(respuesta, "verificado");
    r.cambiado = verdaderoSeguimiento(respuesta, "cambiado");
    if (respuesta.is_object() && respuesta.value("estado", Json()).is_string())
        r.estado = respuesta.at("estado").get<std::string>();
    return r;
}

}  // namespace qx

/*
 * Translates one device registration between its database row, the Dispositivo value and the texts
 * shown for its role. A row comes in through fromRow and goes out through toRow, with the role
 * stored as text by nombreRolDispositivo and read by rolDispositivoDesde. Those two must spell the
 * names alike: a name that only the writer knows would read back as gestion, with no error.
 */
#include "shared/models/dispositivo.h"

#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/json_escritura.h"
#include "core/util/json_lectura.h"
#include "shared/models/copia.h"

namespace qx {

namespace {

std::string textoObligatorio(const Json &fila, std::string_view clave) {
    auto t = leerTexto(fila, clave);
    if (!t)
        throw ErrorTipo(std::string(clave),
                        "Falta '" + std::string(clave) + "' en la fila de dispositivos");
    return std::move(*t);
}

// The value as text: texts as they are, anything else as its JSON text.
std::string comoTexto(const Json &v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

}  // namespace

std::string_view nombreRolDispositivo(RolDispositivo rol) {
    switch (rol) {
    case RolDispositivo::tpv:
        return "tpv";
    case RolDispositivo::comandero:
        return "comandero";
    case RolDispositivo::gestion:
        return "gestion";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "gestion";
}

RolDispositivo rolDispositivoDesde(std::string_view texto) {
    if (texto == "tpv") return RolDispositivo::tpv;
    if (texto == "comandero") return RolDispositivo::comandero;
    return RolDispositivo::gestion;
}

QString label(RolDispositivo rol) {
    switch (rol) {
    case RolDispositivo::tpv:
        return QStringLiteral("TPV");
    case RolDispositivo::comandero:
        return QStringLiteral("Comandero");
    case RolDispositivo::gestion:
        return QStringLiteral("Gestión");
    }
    return QStringLiteral("Gestión");
}

Dispositivo Dispositivo::fromRow(const Json &fila) {
    Dispositivo d;
    d.id = textoObligatorio(fila, "id");
    d.empresaId = textoObligatorio(fila, "empresa_id");
    d.deviceId = textoObligatorio(fila, "device_id");
    d.nombre = leerTexto(fila, "nombre", "");
    // A role that is not text does not raise an error: the number 1 becomes "1", matches no name
    // and gives gestion.
    if (const Json *rol = buscarClave(fila, "rol"); rol && !rol->is_null())
        d.rol = rolDispositivoDesde(comoTexto(*rol));
    d.esPrincipal = leerBool(fila, "es_principal", false);
    d.plataforma = leerTexto(fila, "plataforma", "escritorio");
    if (const Json *u = buscarClave(fila, "ultimo_acceso"); u && !u->is_null()) {
        if (const auto f = leerFechaIso(comoTexto(*u))) d.ultimoAcceso = f->toUTC();
    }
    if (const Json *c = buscarClave(fila, "creado_en"); c && !c->is_null()) {
        const auto f = leerFechaIso(comoTexto(*c));
        if (!f) throw ErrorTipo("creado_en", "Formato de fecha no válido en 'creado_en'");
        d.creadoEn = f->toUTC();
    } else {
        d.creadoEn = Clock::actual().now().toUTC();
    }
    return d;
}

Json Dispositivo::toRow() const {
    // A Dispositivo built in code without creadoEn holds an invalid date, written here as null;
    // fromRow would then give that row the moment of reading.
    return Json{
        {"id", id},
        {"empresa_id", empresaId},
        {"device_id", deviceId},
        {"nombre", nombre},
        {"rol", std::string(nombreRolDispositivo(rol))},
        {"es_principal", esPrincipal},
        {"plataforma", plataforma},
        {"ultimo_acceso", oNulo(ultimoAcceso)},
        {"creado_en", creadoEn.isValid() ? Json(fechaIsoUtc(creadoEn)) : Json(nullptr)},
    };
}

Dispositivo Dispositivo::copyWith(const Cambios &c) const {
    // Starts from a full copy, so the identifiers, dates and main-device flag carry over. An empty
    // text given as nombre counts as a change and blanks the name.
    Dispositivo r = *this;
    r.nombre = aplicar(c.nombre, nombre);
    r.rol = aplicar(c.rol, rol);
    return r;
}

}  // namespace qx

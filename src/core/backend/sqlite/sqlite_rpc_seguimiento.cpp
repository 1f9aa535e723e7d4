// The public tracking page's procedures of the embedded backend, with the same contract
// as the hosted engine's (backend/supabase/migrations/0046_seguimiento_publico.sql):
//
//   consultar_seguimiento_reparacion(p_id, p_telefono)
//       always an object: {"verificado": false} for an unknown id, no phone, a wrong
//       phone or a locked id alike; with the right phone "verificado" true, "tipo"
//       ("reparacion" or "pedido") and the view's columns only.
//   aceptar_presupuesto_reparacion(p_id, p_telefono)
//       {"verificado", "cambiado", "estado"}: a repair in pendienteAceptacion becomes
//       presupuestoAceptado; anything else is left as it is and its state given back.
//
// Wrong phones count per id in seguimiento_intentos: the fifth within fifteen minutes
// locks the id for fifteen minutes (the right phone too); a match clears the count.
// Photos are handed as stored: this engine's files never leave the device.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"

#include <QRegularExpression>
#include <QString>

namespace qx::sqlite {

namespace {

constexpr int kFallosHastaBloqueo = 5;
constexpr qint64 kVentanaSegundos = 15 * 60;

// Blanks, "-", "(" and ")" removed; the last nine characters.
QString telefonoComparableSeguimiento(const std::optional<std::string> &telefono) {
    QString limpio;
    for (const QChar c : QString::fromStdString(telefono.value_or(std::string())))
        if (!c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('(') && c != QLatin1Char(')'))
            limpio += c;
    return limpio.right(9);
}

bool esUuidSeguimiento(const std::string &id) {
    static const QRegularExpression re(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(QString::fromStdString(id)).hasMatch();
}

struct RegistroSeguido {
    std::string tipo;  // "reparacion" or "pedido"
    Json fila;
};

std::optional<RegistroSeguido> buscarRegistroSeguido(SqliteBackend &b, const std::string &id) {
    if (!esUuidSeguimiento(id)) return std::nullopt;
    const std::string clave = QString::fromStdString(id).toLower().toStdString();
    Json filas = b.seleccionar(Query("reparaciones").eq("id", clave));
    if (!filas.empty()) return RegistroSeguido{"reparacion", filas.at(0)};
    filas = b.seleccionar(Query("pedidos_citas").eq("id", clave));
    if (!filas.empty()) return RegistroSeguido{"pedido", filas.at(0)};
    return std::nullopt;
}

std::optional<QDateTime> instanteDe(const Json &fila, const char *columna) {
    const Json v = fila.value(columna, Json());
    return v.is_string() ? leerFechaIso(v.get<std::string>()) : std::nullopt;
}

// Counts one wrong phone against `clave`; the fifth in the window locks it.
void contarFalloSeguimiento(SqliteBackend &b, const std::string &clave, const Json &previo,
                            const QDateTime &ahora) {
    int fallos = previo.is_object() ? previo.value("fallos", 0) : 0;
    const auto ultimo = previo.is_object() ? instanteDe(previo, "ultimo_fallo") : std::nullopt;
    const bool estuvoBloqueado =
        previo.is_object() && !previo.value("bloqueado_hasta", Json()).is_null();
    if (!ultimo || ultimo->secsTo(ahora) > kVentanaSegundos || estuvoBloqueado) fallos = 0;
    ++fallos;
    const bool bloquear = fallos >= kFallosHastaBloqueo;
    Json fila{{"clave", clave},
              {"fallos", bloquear ? 0 : fallos},
              {"ultimo_fallo", fechaIsoUtc(ahora)},
              {"bloqueado_hasta",
               bloquear ? Json(fechaIsoUtc(ahora.addSecs(kVentanaSegundos))) : Json()}};
    b.upsertar("seguimiento_intentos", fila, UpsertOptions{});
}

// The kind of the record `id` when `telefono` matches its phone under the attempt limit.
std::optional<RegistroSeguido> comprobarTelefonoSeguimiento(SqliteBackend &b, const Json &params) {
    const Parametros p(params);
    const std::string id = p.textoOpcional("p_id").value_or(std::string());
    const QString tecleado = telefonoComparableSeguimiento(p.textoOpcional("p_telefono"));
    if (tecleado.isEmpty() || id.empty() || id.size() > 64) return std::nullopt;

    const std::string clave = QString::fromStdString(id).toLower().toStdString();
    const QDateTime ahora = Clock::actual().now();
    const Json previas = b.seleccionar(Query("seguimiento_intentos").eq("clave", clave));
    const Json previo = previas.empty() ? Json() : previas.at(0);
    if (previo.is_object()) {
        const auto hasta = instanteDe(previo, "bloqueado_hasta");
        if (hasta && *hasta > ahora) return std::nullopt;
    }
    auto registro = buscarRegistroSeguido(b, id);
    if (registro) {
        const Json guardado = registro->fila.value("cliente_telefono", Json());
        const auto telefono =
            guardado.is_string() ? std::optional(guardado.get<std::string>()) : std::nullopt;
        if (telefonoComparableSeguimiento(telefono) == tecleado) {
            b.borrar(Query("seguimiento_intentos").eq("clave", clave), false);
            return registro;
        }
    }
    contarFalloSeguimiento(b, clave, previo, ahora);
    return std::nullopt;
}

Json consultarSeguimiento(SqliteBackend &b, const Json &params, const std::string &) {
    const auto registro = comprobarTelefonoSeguimiento(b, params);
    if (!registro) return Json{{"verificado", false}};
    const Json &f = registro->fila;
    auto v = [&f](const char *columna) { return f.value(columna, Json()); };
    if (registro->tipo == "pedido")
        return Json{{"verificado", true},
                    {"tipo", "pedido"},
                    {"numero_reparacion", v("numero_pedido")},
                    {"estado", v("estado")},
                    {"descripcion", v("descripcion")},
                    {"fecha_entrada", v("fecha_entrada")},
                    {"fecha_cita", v("fecha_cita")},
                    {"presupuesto", v("presupuesto")},
                    {"fotos", v("fotos").is_array() ? v("fotos") : Json::array()}};
    return Json{{"verificado", true},
                {"tipo", "reparacion"},
                {"numero_reparacion", v("numero_reparacion")},
                {"estado", v("estado")},
                {"dispositivo_tipo", v("dispositivo_tipo")},
                {"marca", v("marca")},
                {"modelo", v("modelo")},
                {"numero_serie", v("numero_serie")},
                {"descripcion", v("descripcion")},
                {"fecha_entrada", v("fecha_entrada")},
                {"fecha_estimada", v("fecha_estimada")},
                {"presupuesto", v("presupuesto")},
                {"fotos", v("fotos").is_array() ? v("fotos") : Json::array()}};
}

Json aceptarPresupuesto(SqliteBackend &b, const Json &params, const std::string &) {
    const auto registro = comprobarTelefonoSeguimiento(b, params);
    if (!registro) return Json{{"verificado", false}, {"cambiado", false}};
    const std::string id = registro->fila.value("id", std::string());
    const char *tabla = registro->tipo == "pedido" ? "pedidos_citas" : "reparaciones";
    bool cambiado = false;
    if (registro->tipo == "reparacion") {
        const Json cambiadas =
            b.actualizar(Query("reparaciones").eq("id", id).eq("estado", "pendienteAceptacion"),
                         Json{{"estado", "presupuestoAceptado"}}, true);
        cambiado = !cambiadas.empty();
    }
    const Json fila = b.seleccionar(Query(tabla, "estado").eq("id", id)).at(0);
    return Json{
        {"verificado", true}, {"cambiado", cambiado}, {"estado", fila.value("estado", Json())}};
}

}  // namespace

void registrarRpcsSeguimiento(SqliteBackend &backend) {
    backend.registrarRpc("consultar_seguimiento_reparacion", consultarSeguimiento);
    backend.registrarRpc("aceptar_presupuesto_reparacion", aceptarPresupuesto);
}

}  // namespace qx::sqlite

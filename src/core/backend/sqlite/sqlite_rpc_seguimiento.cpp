// The public tracking page's procedures of the embedded backend, with the same contract
// as the hosted engine's (backend/supabase/migrations/0046_seguimiento_publico.sql,
// 0073_seguimiento_acotado.sql):
//
//   consultar_seguimiento_reparacion(p_id, p_telefono)
//       always an object: {"verificado": false} for an unknown id, no phone or a wrong
//       phone alike, with "bloqueado_segundos" (the seconds left) while the id is
//       locked; with the right phone "verificado" true, "tipo" ("reparacion" or
//       "pedido") and the view's columns only.
//   aceptar_presupuesto_reparacion(p_id, p_telefono)
//       {"verificado", "cambiado", "estado"}: a repair in pendienteAceptacion becomes
//       presupuestoAceptado; anything else is left as it is and its state given back.
//
// Wrong phones count per id (a UUID) in seguimiento_intentos: the third within fifteen
// minutes locks the id for a minute, each further lock twice as long up to thirty
// minutes (the right phone too); a match outside a lock, or a day without tries, starts
// again. Counts untouched for a day are dropped, and of ids that are no record's only
// the latest kSinRegistroGuardados are kept.
// Photos are handed as stored: this engine's files never leave the device.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_db.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

namespace qx::sqlite {

namespace {

constexpr int kFallosHastaBloqueo = 3;
constexpr qint64 kVentanaSegundos = 15 * 60;
constexpr qint64 kPrimerBloqueoSegundos = 60;
constexpr qint64 kBloqueoMaximoSegundos = 30 * 60;
constexpr qint64 kOlvidoSegundos = 24 * 60 * 60;
constexpr int kSinRegistroGuardados = 500;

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

// The lock-out after `bloqueos` earlier ones in a row: a minute, doubled each time.
qint64 segundosDeBloqueo(int bloqueos) {
    qint64 s = kPrimerBloqueoSegundos;
    for (int i = 0; i < bloqueos && s < kBloqueoMaximoSegundos; ++i) s *= 2;
    return std::min(s, kBloqueoMaximoSegundos);
}

// Counts one wrong phone against `clave`; the third in the window locks it.
void contarFalloSeguimiento(SqliteBackend &b, const std::string &clave, const Json &previo,
                            const QDateTime &ahora) {
    int fallos = previo.is_object() ? previo.value("fallos", 0) : 0;
    int bloqueos = previo.is_object() ? previo.value("bloqueos", 0) : 0;
    const auto ultimo = previo.is_object() ? instanteDe(previo, "ultimo_fallo") : std::nullopt;
    const bool estuvoBloqueado =
        previo.is_object() && !previo.value("bloqueado_hasta", Json()).is_null();
    if (!ultimo || ultimo->secsTo(ahora) > kOlvidoSegundos) bloqueos = 0;
    if (!ultimo || ultimo->secsTo(ahora) > kVentanaSegundos || estuvoBloqueado) fallos = 0;
    ++fallos;
    const bool bloquear = fallos >= kFallosHastaBloqueo;
    Json fila{{"clave", clave},
              {"fallos", bloquear ? 0 : fallos},
              {"ultimo_fallo", fechaIsoUtc(ahora)},
              {"bloqueos", bloquear ? bloqueos + 1 : bloqueos},
              {"bloqueado_hasta",
               bloquear ? Json(fechaIsoUtc(ahora.addSecs(segundosDeBloqueo(bloqueos)))) : Json()}};
    b.upsertar("seguimiento_intentos", fila, UpsertOptions{});
}

// Once the table holds a hundred rows more than kSinRegistroGuardados: drops the counts
// nobody added to for a day and, of ids that are no record's, all but the latest
// kSinRegistroGuardados.
void podarIntentosSeguimiento(SqliteBackend &b, const QDateTime &ahora) {
    BaseDatos &db = b.baseDatos();
    Sentencia cuantas = db.preparar("SELECT count(*) FROM seguimiento_intentos");
    if (!cuantas.paso() || cuantas.entero(0) <= kSinRegistroGuardados + 100) return;
    Sentencia viejos = db.preparar("DELETE FROM seguimiento_intentos WHERE ultimo_fallo < ?1 AND "
                                   "(bloqueado_hasta IS NULL OR bloqueado_hasta < ?2)");
    viejos.enlazar(1, fechaIsoUtc(ahora.addSecs(-kOlvidoSegundos)));
    viejos.enlazar(2, fechaIsoUtc(ahora));
    viejos.paso();
    Sentencia sinRegistro = db.preparar(
        "DELETE FROM seguimiento_intentos WHERE clave IN (SELECT s.clave FROM "
        "seguimiento_intentos s WHERE NOT EXISTS (SELECT 1 FROM reparaciones r WHERE r.id = "
        "s.clave) AND NOT EXISTS (SELECT 1 FROM pedidos_citas p WHERE p.id = s.clave) ORDER BY "
        "s.ultimo_fallo DESC LIMIT -1 OFFSET ?1)");
    sinRegistro.enlazar(1, static_cast<long long>(kSinRegistroGuardados));
    sinRegistro.paso();
}

// The kind of the record `id` when `telefono` matches its phone under the attempt limit.
std::optional<RegistroSeguido> comprobarTelefonoSeguimiento(SqliteBackend &b, const Json &params) {
    const Parametros p(params);
    const std::string id = p.textoOpcional("p_id").value_or(std::string());
    const QString tecleado = telefonoComparableSeguimiento(p.textoOpcional("p_telefono"));
    if (tecleado.isEmpty() || !esUuidSeguimiento(id)) return std::nullopt;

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
    podarIntentosSeguimiento(b, ahora);
    return std::nullopt;
}

// A refusal: not verified, with the seconds left while `id` is locked.
Json rechazoSeguimiento(SqliteBackend &b, const Json &params, Json resto) {
    Json r{{"verificado", false}};
    r.update(resto);
    const std::string id = Parametros(params).textoOpcional("p_id").value_or(std::string());
    if (!esUuidSeguimiento(id)) return r;
    const Json filas =
        b.seleccionar(Query("seguimiento_intentos", "bloqueado_hasta")
                          .eq("clave", QString::fromStdString(id).toLower().toStdString()));
    const auto hasta = filas.empty() ? std::nullopt : instanteDe(filas.at(0), "bloqueado_hasta");
    const QDateTime ahora = Clock::actual().now();
    if (hasta && *hasta > ahora) r["bloqueado_segundos"] = (ahora.msecsTo(*hasta) + 999) / 1000;
    return r;
}

Json consultarSeguimiento(SqliteBackend &b, const Json &params, const std::string &) {
    const auto registro = comprobarTelefonoSeguimiento(b, params);
    if (!registro) return rechazoSeguimiento(b, params, Json::object());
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
    if (!registro) return rechazoSeguimiento(b, params, Json{{"cambiado", false}});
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

// The PIN checks of the embedded backend, with the hosted engine's contract
// (backend/supabase/migrations/0077, 0080 and 0082):
//
//   comprobar_pin_empleado(p_empleado_id, p_pin)   an employee of the caller's company
//   comprobar_pin_admin(p_pin)                     the company's administrator PIN
//
// Both answer true or false; the caller's company is the one of the signed-in account
// (without one they are not offered: see empresaDeLaCuenta). A match on an older stored
// form writes the current one over it. Wrong PINs are counted per company and key
// ("admin", or the employee's id) in a table of their own that no query of the program
// reaches: four cost nothing,
// the fifth locks the key for 30 s and every further one for twice as long as the one
// before, up to 15 minutes. While a lock lasts the check refuses at once with the error
// QXPIN, its message saying how long and its hint giving the seconds left. A right PIN
// after the lock clears the count. A PIN of another number of digits than the stored one
// is no guess and is not counted. Times come from the injectable clock.
//
// The older stored forms (plain digits, one SHA-256) are upgraded without waiting for a
// right PIN (formaMejorada): when the file is prepared for a new schema, and when a check
// meets one.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/platform/clock.h"
#include "core/util/pin_almacenado.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qx::sqlite {

namespace {

constexpr int pinFallosLibres = 4;
constexpr long long pinEsperaInicialMs = 30'000;
constexpr long long pinEsperaMaximaMs = 15 * 60'000;

void crearTablaIntentos(BaseDatos &db) {
    db.ejecutar("CREATE TABLE IF NOT EXISTS _qx_intentos_pin (empresa_id TEXT NOT NULL, "
                "clave TEXT NOT NULL, fallos INTEGER NOT NULL DEFAULT 0, "
                "bloqueado_hasta_ms INTEGER, PRIMARY KEY (empresa_id, clave))");
}

long long ahoraMs() { return Clock::actual().now().toMSecsSinceEpoch(); }

// Throws QXPIN while `clave` of `empresa` is locked.
void exigirSinBloqueo(BaseDatos &db, const std::string &empresa, const std::string &clave) {
    Sentencia s = db.preparar("SELECT bloqueado_hasta_ms FROM _qx_intentos_pin "
                              "WHERE empresa_id = ?1 AND clave = ?2");
    s.enlazarTodos({empresa, clave});
    if (!s.paso() || s.esNulo(0)) return;
    const long long restante = s.entero(0) - ahoraMs();
    if (restante <= 0) return;
    const int segundos = int(std::max<long long>(1, (restante + 999) / 1000));
    throw BackendError(codigos::pinBloqueado, textoEsperaPin(segundos), {},
                       std::to_string(segundos));
}

// Counts one answer of `clave`: a right PIN clears the count, a wrong one adds to it.
void anotar(BaseDatos &db, const std::string &empresa, const std::string &clave, bool correcto) {
    if (correcto) {
        db.ejecutar("DELETE FROM _qx_intentos_pin WHERE empresa_id = ?1 AND clave = ?2",
                    {empresa, clave});
        return;
    }
    db.ejecutar("INSERT INTO _qx_intentos_pin (empresa_id, clave, fallos) VALUES (?1, ?2, 1) "
                "ON CONFLICT (empresa_id, clave) DO UPDATE SET fallos = fallos + 1",
                {empresa, clave});
    Sentencia s =
        db.preparar("SELECT fallos FROM _qx_intentos_pin WHERE empresa_id = ?1 AND clave = ?2");
    s.enlazarTodos({empresa, clave});
    const long long fallos = s.paso() ? s.entero(0) : 0;
    if (fallos <= pinFallosLibres) return;
    const long long dobles = std::min<long long>(fallos - pinFallosLibres - 1, 10);
    const long long espera = std::min(pinEsperaInicialMs << dobles, pinEsperaMaximaMs);
    db.ejecutar("UPDATE _qx_intentos_pin SET bloqueado_hasta_ms = ?3 "
                "WHERE empresa_id = ?1 AND clave = ?2",
                {empresa, clave, ahoraMs() + espera});
}

// The company of the signed-in account. Without one (nobody signed in, or an account that
// is no company's employee: tools and tests that work on the file directly) the
// procedures are not offered, as on a backend without them, and the caller checks on the
// device: the file is then open to that caller as a whole, so a count would guard
// nothing.
std::string empresaDeLaCuenta(SqliteBackend &b, const std::string &uid, const char *nombre) {
    const Json filas =
        uid.empty() ? Json::array() : b.seleccionar(Query("empleados").eq("id", uid));
    const Json empresa = filas.empty() ? Json() : filas.at(0).value("empresa_id", Json());
    if (!empresa.is_string() || empresa.get<std::string>().empty())
        throw BackendError(codigos::funcionDesconocida,
                           std::string("Sin una cuenta de empresa no se ofrece public.") + nombre);
    return empresa.get<std::string>();
}

// Checks `pin` against the stored value of `columna` in the row `donde` (one of the
// company's), under the count of `clave`; writes the current form over an older one.
bool comprobarContado(SqliteBackend &b, const std::string &empresa, const std::string &clave,
                      const Query &donde, const char *columna, const std::string &pin) {
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) return false;
    const Json valor = filas.at(0).value(columna, Json());
    const std::string almacenado = valor.is_string() ? valor.get<std::string>() : std::string();
    BaseDatos &db = b.baseDatos();
    crearTablaIntentos(db);
    exigirSinBloqueo(db, empresa, clave);
    const VerificacionPin v = verificarPin(almacenado, pin);
    if (v.correcto && v.requiereMigrar) {
        b.actualizar(donde, Json{{columna, formatoPin(pin)}}, false);
    } else if (const auto mejor = formaMejorada(almacenado)) {
        // An older form met by a wrong PIN (written by an older program since the file
        // was last prepared) loses its weakness all the same.
        b.actualizar(donde, Json{{columna, *mejor}}, false);
    }
    // No PIN, or one of another length: no guess.
    if (!v.correcto && (almacenado.empty() || std::size_t(longitudPin(almacenado)) != pin.size()))
        return false;
    anotar(db, empresa, clave, v.correcto);
    return v.correcto;
}

Json comprobarPinEmpleado(SqliteBackend &b, const Json &params, const std::string &uid) {
    const Parametros p(params);
    const std::string empresa = empresaDeLaCuenta(b, uid, "comprobar_pin_empleado");
    const std::string empleado = p.uuid("p_empleado_id");
    const std::string pin = p.textoOpcional("p_pin").value_or(std::string());
    return comprobarContado(b, empresa, empleado,
                            Query("empleados").eq("id", empleado).eq("empresa_id", empresa), "pin",
                            pin);
}

Json comprobarPinAdmin(SqliteBackend &b, const Json &params, const std::string &uid) {
    const Parametros p(params);
    const std::string empresa = empresaDeLaCuenta(b, uid, "comprobar_pin_admin");
    const std::string pin = p.textoOpcional("p_pin").value_or(std::string());
    return comprobarContado(b, empresa, "admin", Query("config").eq("empresa_id", empresa),
                            "pin_admin", pin);
}

}  // namespace

void mejorarPinesGuardados(BaseDatos &db, const Esquema &esquema) {
    for (const auto &[tabla, columna] : {std::pair{"empleados", "pin"}, {"config", "pin_admin"}}) {
        const Tabla *t = esquema.tabla(tabla);
        if (!t || !t->columna(columna)) continue;
        std::vector<std::pair<long long, std::string>> mejores;
        {
            Sentencia s =
                db.preparar(std::string("SELECT rowid, ") + columna + " FROM " + tabla + " WHERE " +
                            columna + " <> '' AND " + columna + " NOT LIKE 'pbkdf2%'");
            while (s.paso())
                if (const auto mejor = formaMejorada(s.texto(1)))
                    mejores.emplace_back(s.entero(0), *mejor);
        }
        for (const auto &[fila, forma] : mejores)
            db.ejecutar(std::string("UPDATE ") + tabla + " SET " + columna + " = ? WHERE rowid = ?",
                        {forma, fila});
    }
}

void registrarRpcsPin(SqliteBackend &backend) {
    backend.registrarRpc("comprobar_pin_empleado", comprobarPinEmpleado);
    backend.registrarRpc("comprobar_pin_admin", comprobarPinAdmin);
}

}  // namespace qx::sqlite

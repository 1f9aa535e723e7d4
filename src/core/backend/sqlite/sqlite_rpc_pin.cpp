// The PIN checks of the embedded backend, with the hosted engine's contract
// (backend/supabase/migrations/0077, 0080, 0082 and 0086):
//
//   comprobar_pin_empleado(p_empleado_id, p_pin)   an employee of the caller's company
//   comprobar_pin_admin(p_pin)                     the company's administrator PIN
//
// Both answer true or false; the caller's company is the one of the signed-in account
// (without one they are not offered: see empresaDeLaCuenta). A match on an older stored
// form writes the current one over it. Wrong PINs are counted per company, key ("admin",
// or the employee's id) and account that typed them, in a table of their own that no
// query of the program reaches, so an account locks itself out and nobody else: four cost
// nothing, the fifth locks the key for that account for 30 s and every further one for
// twice as long as the one before, up to 15 minutes. While a lock lasts the check refuses
// at once with the error QXPIN, its message saying how long and its hint giving the
// seconds left. A right PIN after the lock clears that account's count. A PIN of another
// number of digits than the stored one is no guess and is not counted.
//
// The waits are kept on the file's own clock, not on the date of the program that asks:
// several programs share the file, and the date of any of them may be wrong or set on
// purpose. The file keeps the latest time of that clock written (_qx_pin_reloj, with a
// mark that changes at every write); each program moves it on only by the time it has
// itself seen go by since it read or wrote that very record, on a clock that setting the
// date does not move (Clock::transcurrido). A program that meets a record written by
// another takes it as it stands, so the clock never runs ahead of real time: a lock never
// ends early, and at worst lasts the time between another program's write and this
// program's next look longer (time with no program open does not count either).
//
// The older stored forms (plain digits, one SHA-256) are upgraded without waiting for a
// right PIN (formaMejorada): when the file is prepared for a new schema, and when a check
// meets one.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/backend/sqlite/sqlite_rpc.h"
#include "core/backend/sqlite/sqlite_rpc_parametros.h"
#include "core/platform/clock.h"
#include "core/util/pin_almacenado.h"
#include "core/util/uuid.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace qx::sqlite {

namespace {

constexpr int pinFallosLibres = 4;
constexpr long long pinEsperaInicialMs = 30'000;
constexpr long long pinEsperaMaximaMs = 15 * 60'000;

// What this program last read or wrote of the file's clock, and when by its own
// steady clock.
struct RelojPin {
    std::string marca;
    long long ms = 0;
    std::chrono::milliseconds visto{0};
    bool leido = false;
    bool sinTablaAntigua = false;
};

void crearTablasIntentos(BaseDatos &db, RelojPin &reloj) {
    db.ejecutar("CREATE TABLE IF NOT EXISTS _qx_pin_fallos (empresa_id TEXT NOT NULL, "
                "clave TEXT NOT NULL, cuenta TEXT NOT NULL, fallos INTEGER NOT NULL DEFAULT 0, "
                "bloqueado_hasta_ms INTEGER, PRIMARY KEY (empresa_id, clave, cuenta))");
    db.ejecutar("CREATE TABLE IF NOT EXISTS _qx_pin_reloj (id INTEGER PRIMARY KEY CHECK (id = 1), "
                "ms INTEGER NOT NULL, marca TEXT NOT NULL)");
    // The count of earlier versions, kept on each program's own date.
    if (!std::exchange(reloj.sinTablaAntigua, true))
        db.ejecutar("DROP TABLE IF EXISTS _qx_intentos_pin");
}

// The file's clock now, as this program may take it (see above).
long long ahoraDeLaBase(BaseDatos &db, RelojPin &reloj) {
    std::string marca;
    long long ms = 0;
    {
        Sentencia s = db.preparar("SELECT ms, marca FROM _qx_pin_reloj WHERE id = 1");
        if (s.paso()) {
            ms = s.entero(0);
            marca = s.texto(1);
        }
    }
    const auto visto = Clock::actual().transcurrido();
    if (reloj.leido && reloj.marca == marca)
        return reloj.ms + std::max<long long>(0, (visto - reloj.visto).count());
    reloj.marca = marca;
    reloj.ms = ms;
    reloj.visto = visto;
    reloj.leido = true;
    return ms;
}

// Writes `ahora` as the file's latest time, under a new mark.
void anotarHora(BaseDatos &db, RelojPin &reloj, long long ahora) {
    const std::string marca = nuevoUuid();
    db.ejecutar("INSERT INTO _qx_pin_reloj (id, ms, marca) VALUES (1, ?1, ?2) "
                "ON CONFLICT (id) DO UPDATE SET ms = max(ms, excluded.ms), marca = excluded.marca",
                {ahora, marca});
    reloj.marca = marca;
    reloj.ms = ahora;
    reloj.visto = Clock::actual().transcurrido();
    reloj.leido = true;
}

// One key's count: the company, the key and the account that types.
struct CuentaDeClave {
    std::string empresa;
    std::string clave;
    std::string cuenta;
};

// Throws QXPIN while `k` is locked at `ahora`.
void exigirSinBloqueo(BaseDatos &db, const CuentaDeClave &k, long long ahora) {
    Sentencia s = db.preparar("SELECT bloqueado_hasta_ms FROM _qx_pin_fallos "
                              "WHERE empresa_id = ?1 AND clave = ?2 AND cuenta = ?3");
    s.enlazarTodos({k.empresa, k.clave, k.cuenta});
    if (!s.paso() || s.esNulo(0)) return;
    const long long restante = s.entero(0) - ahora;
    if (restante <= 0) return;
    const int segundos = int(std::max<long long>(1, (restante + 999) / 1000));
    throw BackendError(codigos::pinBloqueado, textoEsperaPin(segundos), {},
                       std::to_string(segundos));
}

// Counts one answer of `k` at `ahora`: a right PIN clears the count, a wrong one adds
// to it.
void anotar(BaseDatos &db, const CuentaDeClave &k, bool correcto, long long ahora) {
    if (correcto) {
        db.ejecutar("DELETE FROM _qx_pin_fallos WHERE empresa_id = ?1 AND clave = ?2 AND "
                    "cuenta = ?3",
                    {k.empresa, k.clave, k.cuenta});
        return;
    }
    db.ejecutar("INSERT INTO _qx_pin_fallos (empresa_id, clave, cuenta, fallos) "
                "VALUES (?1, ?2, ?3, 1) ON CONFLICT (empresa_id, clave, cuenta) "
                "DO UPDATE SET fallos = fallos + 1",
                {k.empresa, k.clave, k.cuenta});
    Sentencia s = db.preparar("SELECT fallos FROM _qx_pin_fallos WHERE empresa_id = ?1 AND "
                              "clave = ?2 AND cuenta = ?3");
    s.enlazarTodos({k.empresa, k.clave, k.cuenta});
    const long long fallos = s.paso() ? s.entero(0) : 0;
    if (fallos <= pinFallosLibres) return;
    const long long dobles = std::min<long long>(fallos - pinFallosLibres - 1, 10);
    const long long espera = std::min(pinEsperaInicialMs << dobles, pinEsperaMaximaMs);
    db.ejecutar("UPDATE _qx_pin_fallos SET bloqueado_hasta_ms = ?4 "
                "WHERE empresa_id = ?1 AND clave = ?2 AND cuenta = ?3",
                {k.empresa, k.clave, k.cuenta, ahora + espera});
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
// company's), under the count of `k`; writes the current form over an older one.
bool comprobarContado(SqliteBackend &b, RelojPin &reloj, const CuentaDeClave &k, const Query &donde,
                      const char *columna, const std::string &pin) {
    const Json filas = b.seleccionar(donde);
    if (filas.empty()) return false;
    const Json valor = filas.at(0).value(columna, Json());
    const std::string almacenado = valor.is_string() ? valor.get<std::string>() : std::string();
    BaseDatos &db = b.baseDatos();
    crearTablasIntentos(db, reloj);
    const long long ahora = ahoraDeLaBase(db, reloj);
    exigirSinBloqueo(db, k, ahora);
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
    anotar(db, k, v.correcto, ahora);
    anotarHora(db, reloj, ahora);
    return v.correcto;
}

Json comprobarPinEmpleado(SqliteBackend &b, RelojPin &reloj, const Json &params,
                          const std::string &uid) {
    const Parametros p(params);
    const std::string empresa = empresaDeLaCuenta(b, uid, "comprobar_pin_empleado");
    const std::string empleado = p.uuid("p_empleado_id");
    const std::string pin = p.textoOpcional("p_pin").value_or(std::string());
    return comprobarContado(b, reloj, {empresa, empleado, uid},
                            Query("empleados").eq("id", empleado).eq("empresa_id", empresa), "pin",
                            pin);
}

Json comprobarPinAdmin(SqliteBackend &b, RelojPin &reloj, const Json &params,
                       const std::string &uid) {
    const Parametros p(params);
    const std::string empresa = empresaDeLaCuenta(b, uid, "comprobar_pin_admin");
    const std::string pin = p.textoOpcional("p_pin").value_or(std::string());
    return comprobarContado(b, reloj, {empresa, "admin", uid},
                            Query("config").eq("empresa_id", empresa), "pin_admin", pin);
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
    // This program's view of the file's clock, read now if the file has one, so that the
    // time it stays open counts from its start.
    auto reloj = std::make_shared<RelojPin>();
    try {
        ahoraDeLaBase(backend.baseDatos(), *reloj);
    } catch (const std::exception &) {
        // A file without the table yet, or held by another program: read at the first check.
    }
    backend.registrarRpc("comprobar_pin_empleado",
                         [reloj](SqliteBackend &b, const Json &params, const std::string &uid) {
                             return comprobarPinEmpleado(b, *reloj, params, uid);
                         });
    backend.registrarRpc("comprobar_pin_admin",
                         [reloj](SqliteBackend &b, const Json &params, const std::string &uid) {
                             return comprobarPinAdmin(b, *reloj, params, uid);
                         });
}

}  // namespace qx::sqlite

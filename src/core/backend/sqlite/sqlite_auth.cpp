/*
 * Keeps accounts and sessions in two tables of the local SQLite file, with the current session
 * also held in memory and on the device. Sign-in reads the account, checks the password outside
 * any transaction, then records a new token pair in a short write transaction. A restore exchanges
 * the refresh token saved on the device for a new pair. Both update sesion_ and the device's copy
 * only after the commit, so neither describes a row that was never stored. The tables made by
 * instalar must exist before the other methods query them.
 */
#include "core/backend/sqlite/sqlite_auth.h"

#include "core/backend/error_transitorio.h"
#include "core/platform/clock.h"
#include "core/util/aleatorio.h"
#include "core/util/categorias_log.h"
#include "core/util/hash.h"
#include "core/util/uuid.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace qx::sqlite {

namespace {

// PBKDF2-HMAC-SHA256. The iteration count travels inside the stored text, so it can be
// raised later without breaking the hashes already kept.
constexpr int iteracionesPbkdf2 = 210000;
// Bounds for the count read from a stored hash: outside them verification answers false before
// deriving anything, so a damaged row cannot demand an endless computation. The count used for new
// hashes must stay within them, or no new hash would verify.
constexpr int iteracionesMinimas = 1000;
constexpr int iteracionesMaximas = 10'000'000;
constexpr int bytesSal = 16;
// Also the exact length a stored hash must decode to, so changing it makes verificarContrasena
// reject the hashes already kept.
constexpr int bytesDerivados = 32;
constexpr const char *prefijoHash = "pbkdf2_sha256";

constexpr int bytesToken = 32;
constexpr qint64 vigenciaAccesoSegundos = 3600;

// Shared by the unknown e-mail, the wrong password and the account that changed during the check,
// so the message does not tell them apart.
constexpr const char *credencialesInvalidas = "Invalid login credentials";

QByteArray derivar(const std::string &password, const QByteArray &sal, int iteraciones) {
    // The bytes start uninitialised and mean something only once OpenSSL has returned 1; any other
    // result throws instead of handing them on.
    QByteArray out(bytesDerivados, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(sal.constData()),
                          static_cast<int>(sal.size()), iteraciones, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("No se pudo calcular la huella de la contraseña");
    return out;
}

// Joins prefix, count, salt and derived key with '$', a character Base64 does not use, so
// splitting gives back exactly four parts. The salt is drawn anew on each call: the same password
// hashed twice gives two different texts.
std::string hashContrasena(const std::string &password) {
    const QByteArray sal = bytesAleatorios(bytesSal);
    const QByteArray h = derivar(password, sal, iteracionesPbkdf2);
    return std::string(prefijoHash) + "$" + std::to_string(iteracionesPbkdf2) + "$" +
           aBase64(sal).toStdString() + "$" + aBase64(h).toStdString();
}

// Derives again with the salt and count found in the stored text, not with the current constants,
// so a hash made with another accepted count still verifies. Text that does not parse counts as a
// wrong password.
bool verificarContrasena(const std::string &password, const std::string &guardado) {
    const QStringList partes = QString::fromStdString(guardado).split('$');
    if (partes.size() != 4 || partes[0] != QLatin1String(prefijoHash)) return false;
    bool ok = false;
    const int iteraciones = partes[1].toInt(&ok);
    if (!ok || iteraciones < iteracionesMinimas || iteraciones > iteracionesMaximas) return false;
    const auto sal = deBase64(partes[2]);
    const auto esperado = deBase64(partes[3]);
    // The comparison below reads bytesDerivados bytes from both buffers, so a decoded value of
    // another length has to stop here.
    if (!sal || !esperado || esperado->size() != bytesDerivados) return false;
    const QByteArray calculado = derivar(password, *sal, iteraciones);
    // Unlike memcmp, its running time does not depend on where the first difference lies.
    return CRYPTO_memcmp(calculado.constData(), esperado->constData(), bytesDerivados) == 0;
}

// Spends the same work as a real check, so an unknown e-mail cannot be told apart from
// a wrong password by the time the answer takes.
void gastarComoUnaVerificacion(const std::string &password) {
    derivar(password, QByteArray(bytesSal, '\0'), iteracionesPbkdf2);
}

std::string nuevoToken() { return bytesAleatorios(bytesToken).toHex().toStdString(); }

// Fixed width and always UTC, so comparing two of these texts as strings orders them by time.
std::string textoInstante(const QDateTime &t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

}  // namespace

std::string normalizarEmail(const std::string &email) {
    return QString::fromStdString(email).trimmed().toLower().toStdString();
}

SqliteAuth::SqliteAuth(BaseDatos &db, std::string carpetaDatos, ClavesCarpetaDatos *claves)
    : db_(db), guardada_(QString::fromStdString(carpetaDatos), claves) {}
SqliteAuth::~SqliteAuth() = default;

void SqliteAuth::instalar() {
    db_.ejecutar(
        "CREATE TABLE IF NOT EXISTS _qx_cuentas (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
        "hash TEXT NOT NULL, creado TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS _qx_sesiones (token_hash TEXT PRIMARY KEY, refresco_hash TEXT "
        "NOT NULL UNIQUE, "
        "usuario_id TEXT NOT NULL REFERENCES _qx_cuentas (id) ON DELETE CASCADE, expira TEXT NOT "
        "NULL, "
        "creado TEXT NOT NULL)");
}

CuentaNueva SqliteAuth::prepararCuenta(const std::string &email, const std::string &password) {
    const std::string normal = normalizarEmail(email);
    static const QRegularExpression formato(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (!formato.match(QString::fromStdString(normal)).hasMatch())
        throw AuthError("Unable to validate email address: invalid format", "validation_failed",
                        400);
    // Counts UTF-16 units, not UTF-8 bytes: "ñandú" takes 7 bytes but counts as 5, so it is
    // refused.
    if (QString::fromStdString(password).size() < 6)
        throw AuthError("Password should be at least 6 characters", "weak_password", 422);
    return CuentaNueva{normal, hashContrasena(password)};
}

// Stores the e-mail as given, so it must already be normalised, as prepararCuenta leaves it; the
// lookups search for the normalised form.
std::string SqliteAuth::crearCuenta(const CuentaNueva &cuenta) {
    const std::string id = nuevoUuid();
    try {
        db_.ejecutar("INSERT INTO _qx_cuentas (id, email, hash, creado) VALUES (?, ?, ?, ?)",
                     {id, cuenta.email, cuenta.hash, textoInstante(Clock::actual().now())});
    } catch (const BackendError &e) {
        // The UNIQUE constraint decides, with no query beforehand, so two processes registering
        // one e-mail at once cannot both succeed. Other database errors pass through unchanged.
        if (e.code() == codigos::unico)
            throw AuthError("User already registered", "user_already_exists", 422);
        throw;
    }
    return id;
}

std::string SqliteAuth::crearCuenta(const std::string &email, const std::string &password) {
    return crearCuenta(prepararCuenta(email, password));
}

bool SqliteAuth::existeCuenta(const std::string &email) {
    auto s = db_.preparar("SELECT 1 FROM _qx_cuentas WHERE email = ?");
    s.enlazar(1, normalizarEmail(email));
    return s.paso();
}

std::optional<SqliteAuth::Cuenta> SqliteAuth::leerCuenta(const std::string &email) {
    // The statement ends here: a read left open would keep its snapshot, and asking for
    // the write lock from it fails at once (without waiting) when another process writes.
    auto s = db_.preparar("SELECT id, email, hash FROM _qx_cuentas WHERE email = ?");
    s.enlazar(1, normalizarEmail(email));
    if (!s.paso()) return std::nullopt;
    return Cuenta{{s.texto(0), s.texto(1)}, s.texto(2)};
}

AuthSession SqliteAuth::iniciarSesion(const std::string &email, const std::string &password) {
    const std::optional<Cuenta> cuenta = leerCuenta(email);
    // The password is checked holding no lock: other tills keep writing meanwhile.
    if (!cuenta) {
        gastarComoUnaVerificacion(password);
        throw AuthError(credencialesInvalidas, "invalid_credentials", 400);
    }
    if (!verificarContrasena(password, cuenta->hash))
        throw AuthError(credencialesInvalidas, "invalid_credentials", 400);

    BaseDatos::Transaccion tx(db_);
    // The password checked is still the account's (it may have changed meanwhile).
    const std::optional<Cuenta> ahora = leerCuenta(email);
    // Comparing the id as well covers an account deleted and created again under the same e-mail.
    if (!ahora || ahora->usuario.id != cuenta->usuario.id || ahora->hash != cuenta->hash)
        throw AuthError(credencialesInvalidas, "invalid_credentials", 400);
    // Replaces only the session this object holds; the user's sessions opened elsewhere keep their
    // rows.
    if (sesion_) borrarFilaSesion(*sesion_);
    AuthSession nueva = abrirSesion(cuenta->usuario);
    tx.confirmar();
    sesion_ = nueva;
    guardarEnDispositivo(nueva);
    return nueva;
}

void SqliteAuth::cerrarSesion() {
    if (sesion_) {
        try {
            // A failure here is only logged, so the session in memory and the device's copy are
            // still cleared below.
            borrarFilaSesion(*sesion_);
        } catch (const std::exception &e) {
            qCWarning(lcBackendAuth, "No se pudo cerrar la sesión en la base de datos local: %s",
                      e.what());
        }
    }
    sesion_.reset();
    guardada_.borrar();
}

std::optional<AuthSession> SqliteAuth::restaurar() {
    const SesionGuardada::Lectura leido = guardada_.leer();
    if (!leido.existe) return std::nullopt;
    // A copy that cannot be used is removed, unless another process has meanwhile
    // replaced it with a fresh one.
    auto descartar = [&]() -> std::optional<AuthSession> {
        guardada_.borrarSiSigue(leido.contenido);
        return std::nullopt;
    };

    if (!leido.datos) return descartar();
    const Json &datos = *leido.datos;
    if (!datos.is_object() || !datos.contains("refresh_token") ||
        !datos["refresh_token"].is_string())
        return descartar();
    const std::string refresco = datos["refresh_token"].get<std::string>();
    // An id that is missing or not text leaves this empty, which fails the comparison with the
    // account's id below, and the copy is discarded.
    const std::string usuarioGuardado = datos.contains("user") && datos["user"].is_object() &&
                                                datos["user"].value("id", Json()).is_string()
                                            ? datos["user"]["id"].get<std::string>()
                                            : std::string();

    AuthSession nueva;
    try {
        // Lookup, deletion and insertion share one transaction, so two processes restoring the
        // same copy cannot both exchange its token: the later one finds no row.
        BaseDatos::Transaccion tx(db_);
        auto s = db_.preparar(
            "SELECT c.id, c.email FROM _qx_sesiones s JOIN _qx_cuentas c ON c.id = s.usuario_id "
            "WHERE s.refresco_hash = ?");
        s.enlazar(1, sha256Hex(refresco));
        if (!s.paso()) return descartar();
        const AuthUser usuario{s.texto(0), s.texto(1)};
        if (usuario.id != usuarioGuardado) return descartar();
        // The refresh token is used once: a new pair replaces it.
        db_.ejecutar("DELETE FROM _qx_sesiones WHERE refresco_hash = ?", {sha256Hex(refresco)});
        nueva = abrirSesion(usuario);
        tx.confirmar();
    } catch (const BackendError &e) {
        // A busy file is the caller's to wait for; the device's copy stays either way.
        if (e.code() == codigos::ocupado) throw;
        qCWarning(lcBackendAuth, "No se pudo restaurar la sesión: %s", e.what());
        return std::nullopt;
    } catch (const std::exception &e) {
        qCWarning(lcBackendAuth, "No se pudo restaurar la sesión: %s", e.what());
        return std::nullopt;
    }
    sesion_ = nueva;
    // The commit has used up the old refresh token, so the copy must be replaced now; with the old
    // one, the next start would find no session.
    guardarEnDispositivo(nueva);
    return nueva;
}

// Both callers hold a transaction, so the new row is committed together with the removal of the
// one it replaces. sesion_ is left to them, to be set after the commit.
AuthSession SqliteAuth::abrirSesion(const AuthUser &usuario) {
    AuthSession s;
    s.accessToken = nuevoToken();
    s.refreshToken = nuevoToken();
    // Read once for both columns, so expira is exactly 3600 seconds after creado: 10:00:00.000Z
    // gives 11:00:00.000Z.
    const QDateTime ahora = Clock::actual().now().toUTC();
    s.expiresAt = ahora.addSecs(vigenciaAccesoSegundos);
    s.user = usuario;
    db_.ejecutar("INSERT INTO _qx_sesiones (token_hash, refresco_hash, usuario_id, expira, creado) "
                 "VALUES (?, ?, ?, ?, ?)",
                 {sha256Hex(s.accessToken), sha256Hex(s.refreshToken), usuario.id,
                  textoInstante(s.expiresAt), textoInstante(ahora)});
    return s;
}

// Either hash is enough to find the row. Finding none is no error, as when another process has
// already exchanged the token.
void SqliteAuth::borrarFilaSesion(const AuthSession &s) {
    db_.ejecutar("DELETE FROM _qx_sesiones WHERE token_hash = ? OR refresco_hash = ?",
                 {sha256Hex(s.accessToken), sha256Hex(s.refreshToken)});
}

void SqliteAuth::guardarEnDispositivo(const AuthSession &s) {
    try {
        // The access token is left out because restaurar makes a new pair; it needs only the
        // refresh token and the user's id to check against the row.
        guardada_.guardar({{"refresh_token", s.refreshToken},
                           {"user", {{"id", s.user.id}, {"email", s.user.email}}}});
    } catch (const std::exception &e) {
        // The session still works in memory; only the next start will ask to sign in.
        qCWarning(lcBackendAuth, "No se pudo guardar la sesión en el dispositivo: %s", e.what());
    }
}

}  // namespace qx::sqlite

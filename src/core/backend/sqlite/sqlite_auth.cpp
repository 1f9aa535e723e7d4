#include "core/backend/sqlite/sqlite_auth.h"

#include "core/platform/clock.h"
#include "core/util/aleatorio.h"
#include "core/util/hash.h"
#include "core/util/uuid.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qx::sqlite {

namespace {

// PBKDF2-HMAC-SHA256. The iteration count travels inside the stored text, so it can be
// raised later without breaking the hashes already kept.
constexpr int iteracionesPbkdf2 = 210000;
constexpr int iteracionesMinimas = 1000;
constexpr int iteracionesMaximas = 10'000'000;
constexpr int bytesSal = 16;
constexpr int bytesDerivados = 32;
constexpr const char *prefijoHash = "pbkdf2_sha256";

constexpr int bytesToken = 32;
constexpr qint64 vigenciaAccesoSegundos = 3600;

constexpr const char *credencialesInvalidas = "Invalid login credentials";

// The device's copy of the session: "QXS1" | nonce (12) | tag (16) | AES-256-GCM ciphertext.
const QByteArray cabeceraSesion("QXS1");
constexpr int bytesNonce = 12;
constexpr int bytesEtiqueta = 16;
constexpr int bytesClave = 32;
const QString archivoSesion = QStringLiteral("sesion.bin");
const QString archivoClave = QStringLiteral("clave_sesion.bin");

QByteArray derivar(const std::string &password, const QByteArray &sal, int iteraciones) {
    QByteArray out(bytesDerivados, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(sal.constData()), static_cast<int>(sal.size()),
                          iteraciones, EVP_sha256(), static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("No se pudo calcular la huella de la contraseña");
    return out;
}

std::string hashContrasena(const std::string &password) {
    const QByteArray sal = bytesAleatorios(bytesSal);
    const QByteArray h = derivar(password, sal, iteracionesPbkdf2);
    return std::string(prefijoHash) + "$" + std::to_string(iteracionesPbkdf2) + "$" + aBase64(sal).toStdString() +
           "$" + aBase64(h).toStdString();
}

bool verificarContrasena(const std::string &password, const std::string &guardado) {
    const QStringList partes = QString::fromStdString(guardado).split('$');
    if (partes.size() != 4 || partes[0] != QLatin1String(prefijoHash)) return false;
    bool ok = false;
    const int iteraciones = partes[1].toInt(&ok);
    if (!ok || iteraciones < iteracionesMinimas || iteraciones > iteracionesMaximas) return false;
    const auto sal = deBase64(partes[2]);
    const auto esperado = deBase64(partes[3]);
    if (!sal || !esperado || esperado->size() != bytesDerivados) return false;
    const QByteArray calculado = derivar(password, *sal, iteraciones);
    return CRYPTO_memcmp(calculado.constData(), esperado->constData(), bytesDerivados) == 0;
}

// Spends the same work as a real check, so an unknown e-mail cannot be told apart from
// a wrong password by the time the answer takes.
void gastarComoUnaVerificacion(const std::string &password) {
    derivar(password, QByteArray(bytesSal, '\0'), iteracionesPbkdf2);
}

std::string normalizarEmail(const std::string &email) {
    return QString::fromStdString(email).trimmed().toLower().toStdString();
}

std::string nuevoToken() { return bytesAleatorios(bytesToken).toHex().toStdString(); }

std::string textoInstante(const QDateTime &t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

struct Contexto {
    EVP_CIPHER_CTX *p = EVP_CIPHER_CTX_new();
    ~Contexto() { EVP_CIPHER_CTX_free(p); }
};

QByteArray cifrar(const QByteArray &clave, const QByteArray &claro) {
    const QByteArray nonce = bytesAleatorios(bytesNonce);
    Contexto ctx;
    QByteArray cifrado(claro.size() + 16, Qt::Uninitialized);
    QByteArray etiqueta(bytesEtiqueta, Qt::Uninitialized);
    int n = 0, fin = 0;
    auto u = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    if (!ctx.p || EVP_EncryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, bytesNonce, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.p, nullptr, nullptr, u(clave), u(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.p, nullptr, &n, u(cabeceraSesion), static_cast<int>(cabeceraSesion.size())) != 1 ||
        EVP_EncryptUpdate(ctx.p, reinterpret_cast<unsigned char *>(cifrado.data()), &n, u(claro),
                          static_cast<int>(claro.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.p, reinterpret_cast<unsigned char *>(cifrado.data()) + n, &fin) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_GET_TAG, bytesEtiqueta, etiqueta.data()) != 1)
        throw std::runtime_error("No se pudo cifrar la sesión");
    cifrado.truncate(n + fin);
    return cabeceraSesion + nonce + etiqueta + cifrado;
}

std::optional<QByteArray> descifrar(const QByteArray &clave, const QByteArray &datos) {
    const qsizetype cabecera = cabeceraSesion.size() + bytesNonce + bytesEtiqueta;
    if (clave.size() != bytesClave || datos.size() < cabecera || !datos.startsWith(cabeceraSesion))
        return std::nullopt;
    const QByteArray nonce = datos.mid(cabeceraSesion.size(), bytesNonce);
    QByteArray etiqueta = datos.mid(cabeceraSesion.size() + bytesNonce, bytesEtiqueta);
    const QByteArray cifrado = datos.mid(cabecera);
    Contexto ctx;
    QByteArray claro(cifrado.size() + 16, Qt::Uninitialized);
    int n = 0, fin = 0;
    auto u = [](const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.constData()); };
    if (!ctx.p || EVP_DecryptInit_ex(ctx.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_IVLEN, bytesNonce, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.p, nullptr, nullptr, u(clave), u(nonce)) != 1 ||
        EVP_DecryptUpdate(ctx.p, nullptr, &n, u(cabeceraSesion), static_cast<int>(cabeceraSesion.size())) != 1 ||
        EVP_DecryptUpdate(ctx.p, reinterpret_cast<unsigned char *>(claro.data()), &n, u(cifrado),
                          static_cast<int>(cifrado.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.p, EVP_CTRL_GCM_SET_TAG, bytesEtiqueta, etiqueta.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.p, reinterpret_cast<unsigned char *>(claro.data()) + n, &fin) != 1)
        return std::nullopt;
    claro.truncate(n + fin);
    return claro;
}

QByteArray leerArchivo(const QString &ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

SqliteAuth::SqliteAuth(BaseDatos &db, std::string carpetaDatos) : db_(db), carpeta_(std::move(carpetaDatos)) {}
SqliteAuth::~SqliteAuth() = default;

void SqliteAuth::instalar() {
    db_.ejecutar(
        "CREATE TABLE IF NOT EXISTS _qx_cuentas (id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
        "hash TEXT NOT NULL, creado TEXT NOT NULL);"
        "CREATE TABLE IF NOT EXISTS _qx_sesiones (token_hash TEXT PRIMARY KEY, refresco_hash TEXT NOT NULL UNIQUE, "
        "usuario_id TEXT NOT NULL REFERENCES _qx_cuentas (id) ON DELETE CASCADE, expira TEXT NOT NULL, "
        "creado TEXT NOT NULL)");
}

std::string SqliteAuth::crearCuenta(const std::string &email, const std::string &password) {
    const std::string normal = normalizarEmail(email);
    static const QRegularExpression formato(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (!formato.match(QString::fromStdString(normal)).hasMatch())
        throw AuthError("Unable to validate email address: invalid format", "validation_failed", 400);
    if (QString::fromStdString(password).size() < 6)
        throw AuthError("Password should be at least 6 characters", "weak_password", 422);
    const std::string id = nuevoUuid();
    const std::string hash = hashContrasena(password);
    try {
        db_.ejecutar("INSERT INTO _qx_cuentas (id, email, hash, creado) VALUES (?, ?, ?, ?)",
                     {id, normal, hash, textoInstante(Clock::actual().now())});
    } catch (const BackendError &e) {
        if (e.code() == codigos::unico) throw AuthError("User already registered", "user_already_exists", 422);
        throw;
    }
    return id;
}

AuthSession SqliteAuth::iniciarSesion(const std::string &email, const std::string &password) {
    auto s = db_.preparar("SELECT id, email, hash FROM _qx_cuentas WHERE email = ?");
    s.enlazar(1, normalizarEmail(email));
    if (!s.paso()) {
        gastarComoUnaVerificacion(password);
        throw AuthError(credencialesInvalidas, "invalid_credentials", 400);
    }
    const AuthUser usuario{s.texto(0), s.texto(1)};
    if (!verificarContrasena(password, s.texto(2)))
        throw AuthError(credencialesInvalidas, "invalid_credentials", 400);

    BaseDatos::Transaccion tx(db_);
    if (sesion_) borrarFilaSesion(*sesion_);
    AuthSession nueva = abrirSesion(usuario);
    tx.confirmar();
    sesion_ = nueva;
    guardarEnDispositivo(nueva);
    return nueva;
}

void SqliteAuth::cerrarSesion() {
    if (sesion_) {
        try {
            borrarFilaSesion(*sesion_);
        } catch (const std::exception &e) {
            qWarning("No se pudo cerrar la sesión en la base de datos local: %s", e.what());
        }
    }
    sesion_.reset();
    if (!carpeta_.empty()) QFile::remove(rutaSesion());
}

std::optional<AuthSession> SqliteAuth::restaurar() {
    if (carpeta_.empty()) return std::nullopt;
    const QString ruta = rutaSesion();
    if (!QFile::exists(ruta)) return std::nullopt;
    const QByteArray leido = leerArchivo(ruta);
    // A copy that cannot be used is removed, unless another process has meanwhile
    // replaced it with a fresh one.
    auto descartar = [&]() -> std::optional<AuthSession> {
        if (leerArchivo(ruta) == leido) QFile::remove(ruta);
        return std::nullopt;
    };

    const auto claro = descifrar(leerArchivo(rutaClave()), leido);
    if (!claro) return descartar();
    const Json datos = Json::parse(claro->toStdString(), nullptr, false);
    if (!datos.is_object() || !datos.contains("refresh_token") || !datos["refresh_token"].is_string())
        return descartar();
    const std::string refresco = datos["refresh_token"].get<std::string>();
    const std::string usuarioGuardado =
        datos.contains("user") && datos["user"].is_object() && datos["user"].value("id", Json()).is_string()
            ? datos["user"]["id"].get<std::string>()
            : std::string();

    AuthSession nueva;
    try {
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
    } catch (const std::exception &e) {
        // The database may be busy for a moment: keep the device's copy for the next start.
        qWarning("No se pudo restaurar la sesión: %s", e.what());
        return std::nullopt;
    }
    sesion_ = nueva;
    guardarEnDispositivo(nueva);
    return nueva;
}

AuthSession SqliteAuth::abrirSesion(const AuthUser &usuario) {
    AuthSession s;
    s.accessToken = nuevoToken();
    s.refreshToken = nuevoToken();
    const QDateTime ahora = Clock::actual().now().toUTC();
    s.expiresAt = ahora.addSecs(vigenciaAccesoSegundos);
    s.user = usuario;
    db_.ejecutar(
        "INSERT INTO _qx_sesiones (token_hash, refresco_hash, usuario_id, expira, creado) VALUES (?, ?, ?, ?, ?)",
        {sha256Hex(s.accessToken), sha256Hex(s.refreshToken), usuario.id, textoInstante(s.expiresAt),
         textoInstante(ahora)});
    return s;
}

void SqliteAuth::borrarFilaSesion(const AuthSession &s) {
    db_.ejecutar("DELETE FROM _qx_sesiones WHERE token_hash = ? OR refresco_hash = ?",
                 {sha256Hex(s.accessToken), sha256Hex(s.refreshToken)});
}

QString SqliteAuth::rutaSesion() const { return QDir(QString::fromStdString(carpeta_)).filePath(archivoSesion); }
QString SqliteAuth::rutaClave() const { return QDir(QString::fromStdString(carpeta_)).filePath(archivoClave); }

QByteArray SqliteAuth::claveDispositivo() {
    const QString ruta = rutaClave();
    for (int intento = 0; intento < 2; ++intento) {
        QByteArray clave = leerArchivo(ruta);
        if (clave.size() == bytesClave) return clave;
        if (QFile::exists(ruta) && !QFile::remove(ruta)) break;
        // Created only readable and writable by the owner, and only if nobody else has
        // just created it (then that one is read).
        QFile f(ruta);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            continue;
        clave = bytesAleatorios(bytesClave);
        const bool escrito = f.write(clave) == clave.size() && f.flush();
        f.close();
        if (escrito) return clave;
        QFile::remove(ruta);
        break;
    }
    throw std::runtime_error("No se pudo crear la clave de la sesión en " + ruta.toStdString());
}

void SqliteAuth::guardarEnDispositivo(const AuthSession &s) {
    if (carpeta_.empty()) return;
    try {
        QDir().mkpath(QString::fromStdString(carpeta_));
        const Json datos = {{"refresh_token", s.refreshToken}, {"user", {{"id", s.user.id}, {"email", s.user.email}}}};
        const QByteArray contenido = cifrar(claveDispositivo(), QByteArray::fromStdString(datos.dump()));
        QSaveFile f(rutaSesion());
        if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error(f.errorString().toStdString());
        f.write(contenido);
        if (!f.commit()) throw std::runtime_error(f.errorString().toStdString());
        QFile::setPermissions(rutaSesion(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const std::exception &e) {
        // The session still works in memory; only the next start will ask to sign in.
        qWarning("No se pudo guardar la sesión en el dispositivo: %s", e.what());
    }
}

}  // namespace qx::sqlite

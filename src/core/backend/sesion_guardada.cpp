/*
 * Keeps one JSON document on disk as an AES-256-GCM file, with its key obtained apart from it.
 * Writing goes from guardar through clave(true) and cifrar to an atomic file replacement; reading
 * goes from leer through clave(false) and descifrar to the JSON parser. Only the write path may
 * make a key, since a new one could not open an existing file. The key comes through claves_ when
 * one was given, otherwise from claveEnArchivo, which also serves that store as its fallback.
 */
#include "core/backend/sesion_guardada.h"

#include "core/util/aleatorio.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace qx {

namespace {

// The cipher fixes the key at 32 bytes. The IV and tag lengths also fix the offsets in the file,
// so changing either makes files already written unreadable.
constexpr int kLargoClave = 32;
constexpr int kLargoIv = 12;
constexpr int kLargoEtiqueta = 16;
const QByteArray kCabecera = QByteArrayLiteral("QXS1");

constexpr QFileDevice::Permissions kSoloPropietario =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;

using Contexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char *u(QByteArray &b) { return reinterpret_cast<unsigned char *>(b.data()); }
const unsigned char *u(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// Returns header, IV, ciphertext and tag joined: 100 bytes of plain text give 4 + 12 + 100 + 16 =
// 132 bytes. Throws when any OpenSSL step fails.
QByteArray cifrar(const QByteArray &clave, const QByteArray &claro) {
    const QByteArray iv = bytesAleatorios(kLargoIv);
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray cifrado(claro.size() + kLargoEtiqueta, Qt::Uninitialized);
    QByteArray etiqueta(kLargoEtiqueta, Qt::Uninitialized);
    int n = 0;
    int total = 0;
    // The order matters: the cipher is chosen first, then the IV length, and only then are key and
    // IV loaded. The update with a null output adds the header as authenticated data, without
    // encrypting it. The chain stops at the first failure, a null context included.
    bool ok = ctx &&
              EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kLargoIv, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(clave), u(iv)) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &n, u(kCabecera), int(kCabecera.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), u(cifrado), &n, u(claro), int(claro.size())) == 1;
    if (ok) {
        total = n;
        ok = EVP_EncryptFinal_ex(ctx.get(), u(cifrado) + total, &n) == 1 &&
             EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kLargoEtiqueta,
                                 etiqueta.data()) == 1;
        total += n;
    }
    if (!ok) throw std::runtime_error("No se pudo cifrar la sesión");
    cifrado.truncate(total);
    return kCabecera + iv + cifrado + etiqueta;
}

// Undoes cifrar, answering nullopt instead of throwing when the bytes are not a whole file made
// with this key.
std::optional<QByteArray> descifrar(const QByteArray &clave, const QByteArray &archivo) {
    const int minimo = int(kCabecera.size()) + kLargoIv + kLargoEtiqueta;
    if (archivo.size() < minimo || !archivo.startsWith(kCabecera)) return std::nullopt;
    const QByteArray iv = archivo.mid(kCabecera.size(), kLargoIv);
    // The smallest valid file is 4 + 12 + 16 = 32 bytes, with nothing encrypted. For one of 132
    // bytes this takes 100 from offset 16, and the tag is the last 16.
    const QByteArray cifrado = archivo.mid(kCabecera.size() + kLargoIv, archivo.size() - minimo);
    QByteArray etiqueta = archivo.right(kLargoEtiqueta);
    Contexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray claro(cifrado.size() + kLargoEtiqueta, Qt::Uninitialized);
    int n = 0;
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kLargoIv, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(clave), u(iv)) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &n, u(kCabecera), int(kCabecera.size())) == 1 &&
              EVP_DecryptUpdate(ctx.get(), u(claro), &n, u(cifrado), int(cifrado.size())) == 1;
    if (!ok) return std::nullopt;
    const int total = n;
    // The tag is checked by the final step: a changed byte anywhere makes it fail.
    ok = EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kLargoEtiqueta, etiqueta.data()) ==
             1 &&
         EVP_DecryptFinal_ex(ctx.get(), u(claro) + total, &n) == 1;
    if (!ok) return std::nullopt;
    // Reached only once the tag has matched, so unauthenticated plain text never leaves this
    // function.
    claro.truncate(total + n);
    return claro;
}

}  // namespace

SesionGuardada::SesionGuardada(QString carpeta, QString nombreArchivo, QString nombreClave)
    : carpeta_(std::move(carpeta)), nombreArchivo_(std::move(nombreArchivo)),
      nombreClave_(std::move(nombreClave)) {}

QString SesionGuardada::rutaArchivo() const {
    return carpeta_.isEmpty() ? QString() : QDir(carpeta_).filePath(nombreArchivo_);
}
QString SesionGuardada::rutaClave() const {
    return carpeta_.isEmpty() ? QString() : QDir(carpeta_).filePath(nombreClave_);
}

SesionGuardada::SesionGuardada(QString carpeta, ClavesCarpetaDatos *claves)
    : SesionGuardada(std::move(carpeta)) {
    claves_ = claves;
}

SesionGuardada::SesionGuardada(QString carpeta, QString nombreArchivo, QString nombreClave,
                               ClavesCarpetaDatos *claves)
    : SesionGuardada(std::move(carpeta), std::move(nombreArchivo), std::move(nombreClave)) {
    claves_ = claves;
}

// Any key that is not exactly 32 bytes becomes an empty array, so callers need only check the
// size. With a store, `crear` is passed on to it; without one, a random candidate goes to
// claveEnArchivo, which drops it if the file already holds a usable key.
QByteArray SesionGuardada::clave(bool crear) const {
    if (claves_ && !carpeta_.isEmpty()) {
        const auto k = claves_->clave(nombreClave_, crear, respaldoArchivo());
        return k && k->size() == kLargoClave ? *k : QByteArray();
    }
    return claveEnArchivo(crear ? std::optional(bytesAleatorios(kLargoClave)) : std::nullopt);
}

// The three callbacks capture `this`, so they must not be called after this object is gone.
RespaldoClave SesionGuardada::respaldoArchivo() const {
    RespaldoClave r;
    // Tells two cases apart: nullopt when there is no key file, an empty array when there is one
    // but it can't be used.
    r.leer = [this]() -> std::optional<QByteArray> {
        if (!QFile::exists(rutaClave())) return std::nullopt;
        return claveEnArchivo(std::nullopt);
    };
    // Answers the key that the file ends up holding, which is an older one rather than `k` if a
    // usable key was already there.
    r.crear = [this](const QByteArray &k) -> std::optional<QByteArray> {
        const QByteArray kept = claveEnArchivo(k);
        if (kept.isEmpty()) return std::nullopt;
        return kept;
    };
    r.quitar = [this] { QFile::remove(rutaClave()); };
    return r;
}

QByteArray SesionGuardada::claveEnArchivo(const std::optional<QByteArray> &nueva) const {
    const QString ruta = rutaClave();
    if (ruta.isEmpty()) return {};
    const bool crear = nueva.has_value();
    // Two rounds settle a race: if another process creates the file between the exists() check and
    // the NewOnly open, that open fails and the second round reads the other's key.
    for (int intento = 0; intento < 2; ++intento) {
        QFile existente(ruta);
        if (existente.exists()) {
            if (existente.open(QIODevice::ReadOnly)) {
                // Asks for one byte more than a key, so that a longer file gives 33 bytes and is
                // refused instead of being cut to a valid-looking 32.
                QByteArray clave = existente.read(kLargoClave + 1);
                if (clave.size() == kLargoClave) return clave;
            }
            if (!crear) return {};
            // An unusable key can decrypt nothing: start again with a new one.
            existente.close();
            QFile::remove(ruta);
        }
        if (!crear) return {};
        if (!QDir().mkpath(carpeta_)) return {};
        QFile archivo(ruta);
        // Created with owner-only permissions from the start; NewOnly so that two
        // processes starting together end with one key.
        if (archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, kSoloPropietario)) {
            // A partly written key is removed, or later runs would find a file of the wrong size.
            if (archivo.write(*nueva) != kLargoClave || !archivo.flush()) {
                archivo.close();
                QFile::remove(ruta);
                return {};
            }
            archivo.close();
            return *nueva;
        }
    }
    return {};
}

void SesionGuardada::guardar(const Json &datos) const {
    if (!activa()) return;
    const QByteArray k = clave(true);
    if (k.size() != kLargoClave) throw std::runtime_error("No se pudo crear la clave de la sesión");
    const std::string texto = datos.dump();
    const QByteArray contenido = cifrar(k, QByteArray::fromStdString(texto));
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed write leaves
    // the previous session in place.
    QSaveFile archivo(rutaArchivo());
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(contenido) != contenido.size() ||
        !archivo.commit())
        throw std::runtime_error("No se pudo guardar la sesión");
    QFile::setPermissions(rutaArchivo(), kSoloPropietario);
}

// Has three outcomes: no file (`existe` false), a file that could not be used (`existe` true,
// `datos` unset), and a good blob (both set).
SesionGuardada::Lectura SesionGuardada::leer() const {
    Lectura lectura;
    if (!activa()) return lectura;
    QFile archivo(rutaArchivo());
    if (!archivo.exists()) return lectura;
    lectura.existe = true;
    if (archivo.open(QIODevice::ReadOnly)) lectura.contenido = archivo.readAll();
    archivo.close();
    const QByteArray k = clave(false);
    std::optional<QByteArray> claro;
    if (k.size() == kLargoClave) claro = descifrar(k, lectura.contenido);
    if (claro) {
        // The last argument turns parser exceptions off; bad JSON comes back as a discarded value
        // and leaves `datos` unset.
        Json datos = Json::parse(claro->constBegin(), claro->constEnd(), nullptr, false);
        if (!datos.is_discarded()) lectura.datos = std::move(datos);
    }
    return lectura;
}

std::optional<Json> SesionGuardada::cargar() const {
    Lectura lectura = leer();
    if (lectura.existe && !lectura.datos) borrarSiSigue(lectura.contenido);
    // A member of a local is not moved implicitly on return, so std::move avoids copying the JSON.
    return std::move(lectura.datos);
}

void SesionGuardada::borrarSiSigue(const QByteArray &contenido) const {
    if (!activa()) return;
    QFile archivo(rutaArchivo());
    if (!archivo.exists()) return;
    QByteArray actual;
    if (archivo.open(QIODevice::ReadOnly)) actual = archivo.readAll();
    archivo.close();
    if (actual == contenido) QFile::remove(rutaArchivo());
}

void SesionGuardada::borrar() const {
    if (activa()) QFile::remove(rutaArchivo());
}

}  // namespace qx

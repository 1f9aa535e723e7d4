/*
 * Encrypts and decrypts short texts with AES-256-GCM through OpenSSL's EVP calls. Both directions
 * check the key, then run one && chain that stops at the first failing call and ends in a single
 * exception. The order inside the chains matters: nonce length before nonce, associated data
 * before text, and when decrypting the tag before the final call, which compares it.
 */
#include "core/util/cifrado_gcm.h"

#include "core/util/aleatorio.h"

#include <QList>

#include <openssl/evp.h>

#include <memory>

namespace qx {

namespace {

constexpr int kNonce = 12;
constexpr int kEtiqueta = 16;
constexpr const char *kPrefijo = "gcm1";

// Frees the context on every way out, including the throws that follow a failed chain.
struct LiberarContexto {
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Contexto = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

const unsigned char *bytes(const QByteArray &b) {
    return reinterpret_cast<const unsigned char *>(b.constData());
}

// OpenSSL gets the key as a bare pointer and reads 32 bytes for this cipher, so a shorter one
// would be read past its end.
void comprobarClave(const QByteArray &clave) {
    if (clave.size() != 32) throw ErrorCifradoGcm("La clave de cifrado no tiene 32 bytes");
}

}  // namespace

std::string cifrarAesGcm(const QByteArray &clave, const std::string &texto,
                         const std::string &asociado) {
    comprobarClave(clave);
    // GCM loses its protection when a nonce repeats under one key, so each call draws its own.
    const QByteArray nonce = bytesAleatorios(kNonce);
    const QByteArray claro = QByteArray::fromStdString(texto);
    const QByteArray aad = QByteArray::fromStdString(asociado);
    Contexto ctx(EVP_CIPHER_CTX_new());
    // GCM does not pad: a 5-byte text gives 5 bytes of ciphertext plus 16 of tag, 21 in all.
    QByteArray salida(claro.size() + kEtiqueta, '\0');
    auto *out = reinterpret_cast<unsigned char *>(salida.data());
    int n = 0, fin = 0;
    // Associated data goes in with a null output; the n it sets is overwritten by the text's
    // length, which places the tag right after the ciphertext.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(clave), bytes(nonce)) == 1 &&
        (aad.isEmpty() ||
         EVP_EncryptUpdate(ctx.get(), nullptr, &n, bytes(aad), int(aad.size())) == 1) &&
        EVP_EncryptUpdate(ctx.get(), out, &n, bytes(claro), int(claro.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out + n, &fin) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kEtiqueta, out + n + fin) == 1;
    if (!ok) throw ErrorCifradoGcm("No se pudo cifrar el secreto");
    salida.truncate(n + fin + kEtiqueta);
    return std::string(kPrefijo) + "." + nonce.toBase64().toStdString() + "." +
           salida.toBase64().toStdString();
}

std::string descifrarAesGcm(const QByteArray &clave, const std::string &cifrado,
                            const std::string &asociado) {
    comprobarClave(clave);
    const QList<QByteArray> partes = QByteArray::fromStdString(cifrado).split('.');
    if (partes.size() != 3 || partes[0] != kPrefijo)
        throw ErrorCifradoGcm("El secreto guardado no tiene el formato cifrado");
    const auto nonce =
        QByteArray::fromBase64Encoding(partes[1], QByteArray::AbortOnBase64DecodingErrors);
    const auto datos =
        QByteArray::fromBase64Encoding(partes[2], QByteArray::AbortOnBase64DecodingErrors);
    // At least a whole tag must be there, or largo below would be negative; exactly 16 bytes leave
    // it at 0.
    if (!nonce || !datos || nonce.decoded.size() != kNonce || datos.decoded.size() < kEtiqueta)
        throw ErrorCifradoGcm("El secreto guardado no tiene el formato cifrado");
    const QByteArray aad = QByteArray::fromStdString(asociado);
    const int largo = int(datos.decoded.size()) - kEtiqueta;
    QByteArray etiqueta = datos.decoded.right(kEtiqueta);
    QByteArray salida(largo, '\0');
    auto *out = reinterpret_cast<unsigned char *>(salida.data());
    Contexto ctx(EVP_CIPHER_CTX_new());
    int n = 0, fin = 0;
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonce, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(clave), bytes(nonce.decoded)) == 1 &&
        (aad.isEmpty() ||
         EVP_DecryptUpdate(ctx.get(), nullptr, &n, bytes(aad), int(aad.size())) == 1) &&
        EVP_DecryptUpdate(ctx.get(), out, &n, bytes(datos.decoded), largo) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kEtiqueta, etiqueta.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + n, &fin) == 1;
    // The bytes in salida are unauthenticated until the final call returns 1, so they are wiped
    // and not returned.
    if (!ok) {
        salida.fill('\0');
        throw ErrorCifradoGcm("El secreto guardado no se puede descifrar con la clave de esta "
                              "instalación");
    }
    salida.truncate(n + fin);
    return salida.toStdString();
}

}  // namespace qx

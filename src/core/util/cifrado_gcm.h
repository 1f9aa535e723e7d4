#pragma once
// Authenticated encryption of short secrets (a certificate's private key) with
// AES-256-GCM through OpenSSL. The stored form is text:
//
//   "gcm1." + Base64(12-byte nonce) + "." + Base64(ciphertext followed by its 16-byte tag)
//
// with a fresh random nonce every time. `asociado` is authenticated but not stored (the
// company id the secret belongs to): a value moved to another company's row does not
// decrypt there.

#include <QByteArray>

#include <stdexcept>
#include <string>

namespace qx {

// A key that is not 32 bytes, a text not in the stored form, or one that does not
// authenticate (wrong key, other associated data, altered bytes). The message never
// carries the secret.
class ErrorCifradoGcm : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string cifrarAesGcm(const QByteArray &clave, const std::string &texto,
                         const std::string &asociado);
std::string descifrarAesGcm(const QByteArray &clave, const std::string &cifrado,
                            const std::string &asociado);

}  // namespace qx

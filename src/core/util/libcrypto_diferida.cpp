// The libcrypto functions this program calls, loaded the first time one of them is called
// rather than when the program starts: loading and relocating the library is a good part of
// the start-up, and the sign-in screen needs none of it. Each function here has the
// signature of its declaration in the OpenSSL headers (the compiler checks them) and hands
// the call to the library's own. The library is the one the program was built against
// (QX_LIBCRYPTO_SONAME); without it the program cannot go on, as it could not start before.
//
// A libcrypto function used for the first time has to be added here, or the link fails.

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/stack.h>
#include <openssl/x509.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Opens the library on the first call and returns the same handle from then on. A local static is
// initialised once even when several threads arrive together: the others wait until the load is
// done. The handle is never closed, because each wrapper below keeps a raw pointer into the
// library for the rest of the run.
void *bibliotecaLibcrypto() {
    static void *const biblioteca = [] {
        // RTLD_NOW resolves the symbols the library needs before dlopen returns, so a broken
        // installation stops here and not in the middle of a later call. RTLD_LOCAL keeps the
        // library's names out of the global scope, so libraries loaded later do not bind to them
        // through this handle.
        void *h = dlopen(QX_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            // dlerror() describes the latest failure and clears it, so it is read once, right
            // after the failed dlopen.
            std::fprintf(stderr, "Quexal: no se puede cargar %s: %s\n", QX_LIBCRYPTO_SONAME,
                         dlerror());
            // Callers have no way to receive this failure: the wrappers keep OpenSSL's signatures,
            // and a made-up return value could be taken for a real result.
            std::abort();
        }
        return h;
    }();
    return biblioteca;
}

// Finds one function by name and gives it the pointer type the wrapper asks for. That type is
// built from the same parameter list as the wrapper's signature, so the two agree; dlsym itself
// checks nothing but the name.
template <class Funcion> Funcion funcionLibcrypto(const char *nombre) {
    // The look-up goes through the library's own handle. The wrappers carry the same names as the
    // functions they call, so a search of the global scope could find the wrapper itself, which
    // would then call itself without end.
    void *f = dlsym(bibliotecaLibcrypto(), nombre);
    // A missing name shows up at the first call of that function, not when the library is loaded,
    // since each one is looked up separately.
    if (!f) {
        std::fprintf(stderr, "Quexal: falta %s en %s\n", nombre, QX_LIBCRYPTO_SONAME);
        std::abort();
    }
    // dlsym returns a data pointer; POSIX systems allow turning it into a function pointer, which
    // plain C++ leaves to the platform.
    return reinterpret_cast<Funcion>(f);
}

}  // namespace

// One function: its result type, name, parameters, and the arguments it passes on.
#define QX_LIBCRYPTO(resultado, nombre, parametros, argumentos)                                    \
    extern "C" resultado nombre parametros {                                                       \
        static const auto f = funcionLibcrypto<resultado(*) parametros>(#nombre);                  \
        return f argumentos;                                                                       \
    }

// The first call of ASN1_TIME_to_tm looks up that name, keeps the pointer in the wrapper's own
// static and passes (s, tm) on; later calls reuse the pointer. Parameters and arguments stand in
// parentheses so that their commas do not split the macro's arguments, and both must keep the same
// order. Some OpenSSL calls are macros or inline functions over these: BIO_get_mem_data uses
// BIO_ctrl and sk_X509_num uses OPENSSL_sk_num, so the underlying name is the one that needs an
// entry.
QX_LIBCRYPTO(int, ASN1_TIME_to_tm, (const ASN1_TIME *s, struct tm *tm), (s, tm))
QX_LIBCRYPTO(long, BIO_ctrl, (BIO * bp, int cmd, long larg, void *parg), (bp, cmd, larg, parg))
QX_LIBCRYPTO(int, BIO_free, (BIO * a), (a))
QX_LIBCRYPTO(BIO *, BIO_new, (const BIO_METHOD *type), (type))
QX_LIBCRYPTO(BIO *, BIO_new_mem_buf, (const void *buf, int len), (buf, len))
QX_LIBCRYPTO(const BIO_METHOD *, BIO_s_mem, (void), ())
QX_LIBCRYPTO(int, CRYPTO_memcmp, (const void *a, const void *b, size_t len), (a, b, len))
QX_LIBCRYPTO(void, ERR_clear_error, (void), ())
QX_LIBCRYPTO(unsigned long, ERR_peek_error, (void), ())
QX_LIBCRYPTO(int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * ctx, int type, int arg, void *ptr),
             (ctx, type, arg, ptr))
QX_LIBCRYPTO(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * c), (c))
QX_LIBCRYPTO(EVP_CIPHER_CTX *, EVP_CIPHER_CTX_new, (void), ())
QX_LIBCRYPTO(int, EVP_CipherFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl),
             (ctx, out, outl))
QX_LIBCRYPTO(int, EVP_CipherInit_ex,
             (EVP_CIPHER_CTX * ctx, const EVP_CIPHER *cipher, ENGINE *impl,
              const unsigned char *key, const unsigned char *iv, int enc),
             (ctx, cipher, impl, key, iv, enc))
QX_LIBCRYPTO(int, EVP_CipherUpdate,
             (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl, const unsigned char *in,
              int inl),
             (ctx, out, outl, in, inl))
QX_LIBCRYPTO(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl),
             (ctx, out, outl))
QX_LIBCRYPTO(int, EVP_DecryptInit_ex,
             (EVP_CIPHER_CTX * ctx, const EVP_CIPHER *cipher, ENGINE *impl,
              const unsigned char *key, const unsigned char *iv),
             (ctx, cipher, impl, key, iv))
QX_LIBCRYPTO(int, EVP_DecryptUpdate,
             (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl, const unsigned char *in,
              int inl),
             (ctx, out, outl, in, inl))
QX_LIBCRYPTO(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl),
             (ctx, out, outl))
QX_LIBCRYPTO(int, EVP_EncryptInit_ex,
             (EVP_CIPHER_CTX * ctx, const EVP_CIPHER *cipher, ENGINE *impl,
              const unsigned char *key, const unsigned char *iv),
             (ctx, cipher, impl, key, iv))
QX_LIBCRYPTO(int, EVP_EncryptUpdate,
             (EVP_CIPHER_CTX * ctx, unsigned char *out, int *outl, const unsigned char *in,
              int inl),
             (ctx, out, outl, in, inl))
QX_LIBCRYPTO(void, EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
QX_LIBCRYPTO(const EVP_CIPHER *, EVP_aes_128_cbc, (void), ())
QX_LIBCRYPTO(const EVP_CIPHER *, EVP_aes_192_cbc, (void), ())
QX_LIBCRYPTO(const EVP_CIPHER *, EVP_aes_256_cbc, (void), ())
QX_LIBCRYPTO(const EVP_CIPHER *, EVP_aes_256_gcm, (void), ())
QX_LIBCRYPTO(const EVP_MD *, EVP_sha256, (void), ())
QX_LIBCRYPTO(void, OPENSSL_sk_free, (OPENSSL_STACK * st), (st))
QX_LIBCRYPTO(int, OPENSSL_sk_num, (const OPENSSL_STACK *st), (st))
QX_LIBCRYPTO(void *, OPENSSL_sk_shift, (OPENSSL_STACK * st), (st))
QX_LIBCRYPTO(OSSL_PROVIDER *, OSSL_PROVIDER_try_load,
             (OSSL_LIB_CTX * ctx, const char *name, int retain_fallbacks),
             (ctx, name, retain_fallbacks))
QX_LIBCRYPTO(EVP_PKEY *, PEM_read_bio_PrivateKey,
             (BIO * out, EVP_PKEY **x, pem_password_cb *cb, void *u), (out, x, cb, u))
QX_LIBCRYPTO(X509 *, PEM_read_bio_X509, (BIO * out, X509 **x, pem_password_cb *cb, void *u),
             (out, x, cb, u))
QX_LIBCRYPTO(int, PEM_write_bio_PrivateKey,
             (BIO * out, const EVP_PKEY *x, const EVP_CIPHER *enc, const unsigned char *kstr,
              int klen, pem_password_cb *cb, void *u),
             (out, x, enc, kstr, klen, cb, u))
QX_LIBCRYPTO(int, PEM_write_bio_X509, (BIO * out, const X509 *x), (out, x))
QX_LIBCRYPTO(void, PKCS12_free, (PKCS12 * a), (a))
QX_LIBCRYPTO(int, PKCS12_parse,
             (PKCS12 * p12, const char *pass, EVP_PKEY **pkey, X509 **cert, STACK_OF(X509) * *ca),
             (p12, pass, pkey, cert, ca))
QX_LIBCRYPTO(int, PKCS5_PBKDF2_HMAC,
             (const char *pass, int passlen, const unsigned char *salt, int saltlen, int iter,
              const EVP_MD *digest, int keylen, unsigned char *out),
             (pass, passlen, salt, saltlen, iter, digest, keylen, out))
QX_LIBCRYPTO(int, RAND_bytes, (unsigned char *buf, int num), (buf, num))
QX_LIBCRYPTO(int, X509_NAME_get_text_by_NID, (const X509_NAME *name, int nid, char *buf, int len),
             (name, nid, buf, len))
QX_LIBCRYPTO(int, X509_NAME_print_ex,
             (BIO * out, const X509_NAME *nm, int indent, unsigned long flags),
             (out, nm, indent, flags))
QX_LIBCRYPTO(int, X509_check_private_key, (const X509 *x509, const EVP_PKEY *pkey), (x509, pkey))
QX_LIBCRYPTO(void, X509_free, (X509 * a), (a))
QX_LIBCRYPTO(const ASN1_TIME *, X509_get0_notAfter, (const X509 *x), (x))
QX_LIBCRYPTO(X509_NAME *, X509_get_subject_name, (const X509 *a), (a))
QX_LIBCRYPTO(PKCS12 *, d2i_PKCS12_bio, (BIO * bp, PKCS12 **p12), (bp, p12))

#undef QX_LIBCRYPTO

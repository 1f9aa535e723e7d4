/*
 * Turns the certificate a user loads into PEM texts, and reads back whom a PEM certificate names.
 * The bytes are tried as PKCS#12 first and, when they do not decode as that, as PEM. Both readers
 * fill the same Contenido, so the key, its match with the certificate and the expiry are checked
 * in one place before the PEM texts are built. OpenSSL objects are held by unique_ptr, and its
 * error queue is cleared after reads that may fail, so that a later check does not see old errors.
 */
#include "shared/services/verifactu/certificado_empresa.h"

#include "core/util/fechas.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <vector>

namespace qx {

namespace {

// One deleter for the OpenSSL types used here; the pointer's type picks the matching free
// function.
struct Libera {
    void operator()(BIO *b) const { BIO_free(b); }
    void operator()(X509 *x) const { X509_free(x); }
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};
using Bio = std::unique_ptr<BIO, Libera>;
using Cert = std::unique_ptr<X509, Libera>;
using Clave = std::unique_ptr<EVP_PKEY, Libera>;

// The BIO reads straight from the bytes of `datos` without copying them, so the array must outlive
// it.
Bio leerDe(const QByteArray &datos) {
    return Bio(BIO_new_mem_buf(datos.constData(), int(datos.size())));
}

std::string textoDe(BIO *b) {
    char *p = nullptr;
    // The pointer handed back belongs to the BIO, so the text is copied before the BIO goes away.
    const long n = BIO_get_mem_data(b, &p);
    return n > 0 ? std::string(p, std::size_t(n)) : std::string();
}

std::string pemDe(X509 *x) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(b.get(), x);
    return textoDe(b.get());
}

std::string pemDe(EVP_PKEY *k) {
    Bio b(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr);
    return textoDe(b.get());
}

// Password callback for OpenSSL: it copies at most `tam` bytes and adds no terminating zero, since
// OpenSSL goes by the returned length.
int darContrasena(char *buf, int tam, int, void *u) {
    const QByteArray &c = *static_cast<const QByteArray *>(u);
    const int n = std::min<int>(tam, int(c.size()));
    std::memcpy(buf, c.constData(), std::size_t(n));
    return n;
}

DatosCertificado datosDe(X509 *x) {
    DatosCertificado d;
    char cn[256] = {};
    X509_NAME *sujeto = X509_get_subject_name(x);
    if (X509_NAME_get_text_by_NID(sujeto, NID_commonName, cn, sizeof cn) > 0) {
        d.titular = QString::fromUtf8(cn);
    } else {
        Bio b(BIO_new(BIO_s_mem()));
        // With the ESC_MSB flag taken out, bytes above 127 are not escaped, so accented names stay
        // readable in the UTF-8 text.
        X509_NAME_print_ex(b.get(), sujeto, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
        d.titular = QString::fromStdString(textoDe(b.get()));
    }
    // std::tm counts years from 1900 and months from 0: tm_year 126 with tm_mon 0 is January 2026.
    // A date that cannot be converted leaves `caducidad` invalid.
    std::tm t{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(x), &t) == 1)
        d.caducidad = QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                                QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
    return d;
}

bool esContrasenaIncorrecta(unsigned long e) {
    return ERR_GET_LIB(e) == ERR_LIB_PKCS12 && ERR_GET_REASON(e) == PKCS12_R_MAC_VERIFY_FAILURE;
}

// What a PKCS#12 file holds; none when `archivo` is not one.
struct Contenido {
    Cert cert;
    Clave clave;
    std::vector<Cert> cadena;
};

std::optional<Contenido> leerPkcs12(const QByteArray &archivo, const QByteArray &contrasena) {
    Bio b = leerDe(archivo);
    std::unique_ptr<PKCS12, Libera> p12(d2i_PKCS12_bio(b.get(), nullptr));
    // Emptied here because ERR_peek_error below returns the oldest error, which must come from
    // PKCS12_parse and not from this decoding.
    ERR_clear_error();
    if (!p12) return std::nullopt;
    // The first try uses the providers already loaded. If it fails for a reason other than the
    // password, the legacy provider is loaded and the second try repeats the parse; a wrong
    // password ends it at once, since more ciphers would not help.
    for (int intento = 0; intento < 2; ++intento) {
        EVP_PKEY *k = nullptr;
        X509 *x = nullptr;
        STACK_OF(X509) *ca = nullptr;
        if (PKCS12_parse(p12.get(), contrasena.constData(), &k, &x, &ca) == 1) {
            Contenido c{Cert(x), Clave(k), {}};
            while (ca && sk_X509_num(ca) > 0) c.cadena.emplace_back(sk_X509_shift(ca));
            // The loop above moved the certificates into Cert owners, so just the emptied stack is
            // freed; freeing its elements too would free them twice.
            sk_X509_free(ca);
            return c;
        }
        const unsigned long e = ERR_peek_error();
        ERR_clear_error();
        if (esContrasenaIncorrecta(e))
            throw ErrorCertificado("La contraseña del certificado no es correcta");
        // Files made with older tools use ciphers that only the legacy provider has.
        if (intento == 0 && !OSSL_PROVIDER_try_load(nullptr, "legacy", 1)) break;
    }
    throw ErrorCertificado("No se pudo leer el archivo del certificado (PKCS#12)");
}

Contenido leerPem(const QByteArray &archivo, const QByteArray &archivoClave,
                  const QByteArray &contrasena) {
    Contenido c;
    Bio b = leerDe(archivo);
    // The first certificate in the file is taken as the company's and the later ones as its chain,
    // so their order matters. Reaching the end of the text also leaves an error in the queue,
    // hence the clearing after the loop.
    while (X509 *x = PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr)) {
        if (!c.cert)
            c.cert.reset(x);
        else
            c.cadena.emplace_back(x);
    }
    ERR_clear_error();
    if (!c.cert)
        throw ErrorCertificado(
            "El archivo no contiene un certificado (se admiten .p12, .pfx y .pem)");
    QByteArray mutable_ = contrasena;
    // `archivo` is searched before `archivoClave`, and the first one with a key marker decides: if
    // its key cannot be read this throws without trying the other. The marker also matches longer
    // headers such as "ENCRYPTED PRIVATE KEY".
    for (const QByteArray *fuente : {&archivo, &archivoClave}) {
        if (fuente->isEmpty() || !fuente->contains("PRIVATE KEY")) continue;
        Bio bk = leerDe(*fuente);
        c.clave.reset(PEM_read_bio_PrivateKey(bk.get(), nullptr, darContrasena, &mutable_));
        ERR_clear_error();
        if (!c.clave)
            throw ErrorCertificado(
                "No se pudo leer la clave privada: revisa la contraseña del certificado");
        break;
    }
    if (!c.clave) throw ErrorCertificado("Falta la clave privada del certificado");
    return c;
}

}  // namespace

CertificadoEmpresa leerCertificadoEmpresa(const QByteArray &archivo, const QByteArray &archivoClave,
                                          const QString &contrasena, const QDateTime &ahora) {
    if (archivo.isEmpty()) throw ErrorCertificado("Elige el archivo del certificado");
    const QByteArray clave = contrasena.toUtf8();
    // A PKCS#12 file brings its own key, so `archivoClave` is looked at just on the PEM path.
    std::optional<Contenido> c = leerPkcs12(archivo, clave);
    if (!c) c = leerPem(archivo, archivoClave, clave);
    // PKCS12_parse can succeed on a file without a certificate or without a key, leaving that
    // pointer null, so both are checked before they are used.
    if (!c->cert) throw ErrorCertificado("El archivo no contiene ningún certificado");
    if (!c->clave) throw ErrorCertificado("Falta la clave privada del certificado");
    if (X509_check_private_key(c->cert.get(), c->clave.get()) != 1) {
        ERR_clear_error();
        throw ErrorCertificado("La clave privada no corresponde al certificado");
    }
    CertificadoEmpresa r;
    r.datos = datosDe(c->cert.get());
    // An expiry that could not be read is invalid and does not stop the load.
    if (r.datos.caducidad.isValid() && r.datos.caducidad < ahora)
        throw ErrorCertificado("El certificado caducó el " +
                               formatearFecha(r.datos.caducidad).toStdString());
    r.certPem = pemDe(c->cert.get());
    for (const Cert &x : c->cadena) r.certPem += pemDe(x.get());
    r.keyPem = pemDe(c->clave.get());
    return r;
}

std::optional<DatosCertificado> describirCertificado(const std::string &certPem) {
    const QByteArray pem = QByteArray::fromStdString(certPem);
    Bio b = leerDe(pem);
    Cert x(PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!x) return std::nullopt;
    return datosDe(x.get());
}

}  // namespace qx

#pragma once
// The company's certificate for the tax agency, as the user loads it: a PKCS#12 file
// (.p12, .pfx) with its password, or a PEM certificate with its private key (in the
// same file or in a second one, the key possibly encrypted with the password). What
// is stored is the certificate (with any chain the file brought) and the key as PEM;
// the key is stored encrypted by the backend (guardar_verifactu_certs).

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace qx {

// A file that does not give a usable certificate; its text says why, in Spanish.
class ErrorCertificado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who a certificate names and until when it holds.
struct DatosCertificado {
    QString titular;      // the subject's common name (or the whole subject)
    QDateTime caducidad;  // UTC
};

struct CertificadoEmpresa {
    std::string certPem;  // the certificate, then the chain the file brought
    std::string keyPem;   // the private key, PKCS#8 PEM, not encrypted
    DatosCertificado datos;
};

// Reads what the user picked. `archivoClave` may be empty (the key is in `archivo`).
// Throws ErrorCertificado for a file that is neither form, a wrong password, a missing
// key, a key of another certificate, and a certificate that expired before `ahora`.
CertificadoEmpresa leerCertificadoEmpresa(const QByteArray &archivo, const QByteArray &archivoClave,
                                          const QString &contrasena, const QDateTime &ahora);

// The holder and expiry of the first certificate of a PEM text; none when it does not
// read.
std::optional<DatosCertificado> describirCertificado(const std::string &certPem);

}  // namespace qx

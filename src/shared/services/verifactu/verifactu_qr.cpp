#include "shared/services/verifactu/verifactu_qr.h"

#include "shared/services/verifactu/verifactu_hash_generator.h"

namespace qx {

std::string codificarQr(const std::string &texto) {
    static const char *hex = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size() * 3);
    for (const unsigned char c : texto) {
        const bool libre = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '!' ||
                           c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
        if (libre) {
            r += char(c);
        } else {
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 0xF];
        }
    }
    return r;
}

std::string buildQrUrl(const QDateTime &fecha, const std::string &nif, const std::string &numero,
                       double total, const QString &direccion) {
    QString base = direccion.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base.toStdString() + "/wlpl/TIKE-CONT/ValidarQR?nif=" + codificarQr(nif) +
           "&numserie=" + codificarQr(numero) +
           "&fecha=" + VerifactuHashGenerator::formatearFechaDDMMAAAA(fecha) +
           "&importe=" + VerifactuHashGenerator::formatearImporte(total);
}

}  // namespace qx

#pragma once
// The VeriFactu verification link that receipts and invoices print as a QR code.

#include <QDateTime>
#include <QString>

#include <string>

namespace qx {

// The tax agency's production address for the link; the start-up settings may give
// another (its pre-production one, for instance).
inline constexpr const char *kDireccionValidacionQr = "https://www2.agenciatributaria.gob.es";

// `direccion` (scheme and host, no trailing slash; a trailing slash is dropped) followed
// by "/wlpl/TIKE-CONT/ValidarQR?nif=" + nif + "&numserie=" + numero + "&fecha=" +
// dd-MM-yyyy + "&importe=" + the total with two decimals. The tax id and the number are
// percent-encoded (UTF-8; letters, digits and - _ . ! ~ * ' ( ) stay as they are). The
// date is the date-time's own calendar day: a ticket's fechaHora is already local time.
std::string buildQrUrl(const QDateTime &fecha, const std::string &nif, const std::string &numero,
                       double total,
                       const QString &direccion = QString::fromLatin1(kDireccionValidacionQr));

// The percent-encoding of the link.
std::string codificarQr(const std::string &texto);

}  // namespace qx

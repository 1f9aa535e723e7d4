#pragma once
// The VeriFactu verification link that receipts and invoices print as a QR code.

#include "shared/models/documento.h"
#include "shared/models/ticket.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <string>

namespace qx {

// The tax agency's QR validation addresses: production, and its pre-production
// environment (where records sent for testing are checked).
inline constexpr const char *kDireccionValidacionQr = "https://www2.agenciatributaria.gob.es";
inline constexpr const char *kDireccionValidacionQrPruebas = "https://prewww2.aeat.es";

// The validation address of the agency environment a record is sent to: the company's one
// setting `entorno_aeat`, kept on the record. A record sent to pre-production never names
// the production address; a record kept before its environment was (none) names the
// production one, as it did.
QString direccionQrDeEntorno(const std::optional<std::string> &entorno);

// `direccion` (scheme and host, no trailing slash; a trailing slash is dropped) followed
// by "/wlpl/TIKE-CONT/ValidarQR?nif=" + nif + "&numserie=" + numero + "&fecha=" +
// dd-MM-yyyy + "&importe=" + the total with two decimals. The tax id and the number are
// percent-encoded (UTF-8; letters, digits and - _ . ! ~ * ' ( ) stay as they are). The
// date is the date-time's own calendar day.
std::string buildQrUrl(const QDateTime &fecha, const std::string &nif, const std::string &numero,
                       double total,
                       const QString &direccion = QString::fromLatin1(kDireccionValidacionQr));
// The same from the texts themselves: the date (dd-MM-yyyy) and the amount as written.
std::string buildQrUrl(const std::string &fecha, const std::string &nif, const std::string &numero,
                       const std::string &importe, const QString &direccion);

// The link of a fingerprinted invoice or ticket: the issue date and ImporteTotal texts its
// fingerprint was computed with, on the address of the environment it is sent to. A
// record kept before those texts were: its issue instant at its own stored offset and its
// stored total. Never the device's time zone, so a reprint anywhere gives the same link.
std::string enlaceQrRegistro(const Documento &documento, const std::string &nif);
std::string enlaceQrRegistro(const Ticket &ticket, const std::string &nif);

// The percent-encoding of the link.
std::string codificarQr(const std::string &texto);

}  // namespace qx

/*
 * Turns an invoice or ticket into the link its QR code carries. Both enlaceQrRegistro overloads
 * hand their record's fields to enlace, which settles the date and amount texts, picks the host
 * from the environment and passes it all to the text form of buildQrUrl. That form does the
 * joining and percent-encoding; the QDateTime form only formats its values first. Nothing is kept
 * between calls.
 */
#include "shared/services/verifactu/verifactu_qr.h"

#include "shared/services/verifactu/verifactu_hash_generator.h"
#include "shared/services/verifactu/verifactu_xml_builder.h"

namespace qx {

namespace {

std::string enlace(const std::string &nif, const std::string &numero, const QDateTime &fecha,
                   const std::optional<std::string> &huso,
                   const std::optional<std::string> &fechaGuardada, double total,
                   const std::optional<std::string> &importeGuardado,
                   const std::optional<std::string> &entorno) {
    std::string textoFecha;
    // A stored text that fails esFechaValida is ignored, and the date is worked out from the
    // record instead.
    if (fechaGuardada && VerifactuXmlBuilder::esFechaValida(*fechaGuardada)) {
        textoFecha = *fechaGuardada;
    } else if (huso) {
        try {
            textoFecha = VerifactuXmlBuilder::fechaDelRegistro(fecha, huso);
        } catch (const RegistroVerifactuInvalido &) {
            // An offset that cannot be used must not stop the link, so the date-time's own
            // calendar day stands in.
            textoFecha = VerifactuHashGenerator::formatearFechaDDMMAAAA(fecha);
        }
    } else {
        // No stored text nor offset: the date as the record carries it, never this
        // device's time zone.
        textoFecha = VerifactuHashGenerator::formatearFechaDDMMAAAA(fecha);
    }
    // An empty stored amount counts as none; otherwise the link would carry a bare "&importe=".
    const std::string importe = importeGuardado && !importeGuardado->empty()
                                    ? *importeGuardado
                                    : VerifactuHashGenerator::formatearImporte(total);
    return buildQrUrl(textoFecha, nif, numero, importe, direccionQrDeEntorno(entorno));
}

}  // namespace

QString direccionQrDeEntorno(const std::optional<std::string> &entorno) {
    // Any text other than exactly "produccion", even an empty one, leads to the pre-production
    // host.
    if (entorno && *entorno != "produccion")
        return QString::fromLatin1(kDireccionValidacionQrPruebas);
    return QString::fromLatin1(kDireccionValidacionQr);
}

std::string codificarQr(const std::string &texto) {
    static const char *hex = "0123456789ABCDEF";
    std::string r;
    r.reserve(texto.size() * 3);
    // The bytes are read as unsigned because a negative char would index outside hex. "ñ" is the
    // UTF-8 bytes C3 B1 and becomes "%C3%B1"; a space becomes "%20", not "+".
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

std::string buildQrUrl(const std::string &fecha, const std::string &nif, const std::string &numero,
                       const std::string &importe, const QString &direccion) {
    QString base = direccion.trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // A number such as "A/12" goes in as "A%2F12", so its characters cannot split the query.
    return base.toStdString() + "/wlpl/TIKE-CONT/ValidarQR?nif=" + codificarQr(nif) +
           "&numserie=" + codificarQr(numero) + "&fecha=" + codificarQr(fecha) +
           "&importe=" + codificarQr(importe);
}

std::string buildQrUrl(const QDateTime &fecha, const std::string &nif, const std::string &numero,
                       double total, const QString &direccion) {
    return buildQrUrl(VerifactuHashGenerator::formatearFechaDDMMAAAA(fecha), nif, numero,
                      VerifactuHashGenerator::formatearImporte(total), direccion);
}

std::string enlaceQrRegistro(const Documento &d, const std::string &nif) {
    return enlace(nif, d.numero, d.fecha, d.verifactu.husoHorario, d.verifactu.fechaExpedicion,
                  d.total, d.verifactu.importeTotal, d.verifactu.entorno);
}

std::string enlaceQrRegistro(const Ticket &t, const std::string &nif) {
    return enlace(nif, t.numero, t.fechaHora, t.verifactu.husoHorario, t.verifactu.fechaExpedicion,
                  t.total, t.verifactu.importeTotal, t.verifactu.entorno);
}

}  // namespace qx

/*
 * Produces the SOAP message for one invoice record by driving a QXmlStreamWriter through a small
 * wrapper. buildSoap has the record checked before it writes anything, then opens, fills and
 * closes elements in document order; since closing calls carry no name, nesting depends entirely
 * on their number and place. Texts are filtered and cut here but escaped by the writer alone. VAT
 * amounts must agree with the totals stored on the record, unless it has none, and a record that
 * fails a check raises RegistroVerifactuInvalido instead of yielding a message.
 */
#include "shared/services/verifactu/verifactu_xml_builder.h"

#include "core/util/dinero.h"
#include "shared/services/verifactu/verifactu_hash_generator.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamWriter>

#include <algorithm>
#include <iterator>

#include <climits>
#include <utility>
#include <vector>

namespace qx {

namespace {

// As a limit for texto() it cuts nothing: a shortened NIF or invoice number would point to another
// taxpayer or invoice.
constexpr int sinCorte = INT_MAX;

// Serves both for writing amounts and for comparing them with the stored texts, so both uses
// depend on its format.
std::string fmt(double valor) { return formatearFijo(valor, 2).toStdString(); }

// The offset in seconds of "+hh:mm" / "-hh:mm"; none when malformed.
std::optional<int> segundosDeHuso(const std::string &huso) {
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const auto m = re.match(QString::fromStdString(huso));
    if (!m.hasMatch()) return std::nullopt;
    const int h = m.captured(2).toInt();
    const int min = m.captured(3).toInt();
    // The hours are bounded on their own, so "+14:59" passes while "+15:00" doesn't.
    if (h > 14 || min > 59) return std::nullopt;
    // "+05:30" becomes (5 * 60 + 30) * 60 = 19800 seconds; with a minus sign, -19800.
    const int s = (h * 60 + min) * 60;
    return m.captured(1) == QLatin1String("-") ? -s : s;
}

// Moves the display of the instant, not the instant itself. With no `huso` the machine's time zone
// is used, so the result can differ between machines.
QDateTime enHuso(const QDateTime &momento, const std::optional<std::string> &huso) {
    if (!huso) return momento.toLocalTime();
    const auto s = segundosDeHuso(*huso);
    if (!s) throw RegistroVerifactuInvalido("Huso horario no válido en el registro: " + *huso);
    return momento.toOffsetFromUtc(*s);
}

// An absent text and an empty one count the same.
bool hayTexto(const std::optional<std::string> &t) { return t && !t->empty(); }

// Decides whether sf:Destinatarios is written; F2 and R5 go without it.
bool tieneRecibidor(const std::string &tipo) {
    return tipo == "F1" || tipo == "F3" || tipo == "R1" || tipo == "R2" || tipo == "R3" ||
           tipo == "R4";
}

// The envelope through QXmlStreamWriter: two-space indentation, one element per line, the
// three namespaces declared once on the envelope. Names are given with their prefix
// ("sf:NIF"); texts are given as they are and escaped by the writer.
class Escritor {
public:
    // The namespaces are declared before any element is open, so the writer attaches them to the
    // first one started, the envelope. Left out, the writer would make up prefixes of its own.
    Escritor() : w_(&bytes_) {
        w_.setAutoFormatting(true);
        w_.setAutoFormattingIndent(2);
        w_.writeStartDocument();
        w_.writeNamespace(QLatin1String(VerifactuXmlBuilder::nsSoap), QStringLiteral("soapenv"));
        w_.writeNamespace(QLatin1String(VerifactuXmlBuilder::nsLR), QStringLiteral("sfLR"));
        w_.writeNamespace(QLatin1String(VerifactuXmlBuilder::nsSF), QStringLiteral("sf"));
    }
    void abrir(const char *nombre) {
        const auto [ns, local] = partir(nombre);
        w_.writeStartElement(ns, local);
    }
    // Closes the innermost open element, whichever that is. One call too many or too few shifts
    // all the nesting after it.
    void cerrar() { w_.writeEndElement(); }
    void hoja(const char *nombre, const std::string &valor) {
        const auto [ns, local] = partir(nombre);
        w_.writeTextElement(ns, local, QString::fromStdString(valor));
    }
    // The element closes itself, so no cerrar() belongs to it.
    void vacio(const char *nombre) {
        const auto [ns, local] = partir(nombre);
        w_.writeEmptyElement(ns, local);
    }
    // To be called once, at the end. writeEndDocument() also closes whatever is still open, so a
    // missing cerrar() gives well-formed XML with the wrong nesting and no error.
    std::string texto() {
        w_.writeEndDocument();
        return bytes_.toStdString();
    }

private:
    // "sf:NIF" splits at index 2 into the prefix "sf" and the local name "NIF". An unknown prefix
    // falls into nsSF without warning, so a new namespace needs its own case here.
    static std::pair<QString, QString> partir(const char *nombre) {
        const QString n = QString::fromLatin1(nombre);
        const qsizetype dos = n.indexOf(QLatin1Char(':'));
        const QString prefijo = n.left(dos);
        const char *ns = prefijo == QLatin1String("soapenv") ? VerifactuXmlBuilder::nsSoap
                         : prefijo == QLatin1String("sfLR")  ? VerifactuXmlBuilder::nsLR
                                                             : VerifactuXmlBuilder::nsSF;
        return {QString::fromLatin1(ns), n.mid(dos + 1)};
    }
    // Must stay above `w_`: members are built in order of declaration, and the writer holds a
    // pointer to this buffer.
    QByteArray bytes_;
    QXmlStreamWriter w_;
};

// Callers pass at least one group, adding one themselves when there is nothing to list.
void escribirGrupos(Escritor &w, const std::vector<GrupoDesgloseIva> &grupos) {
    w.abrir("sf:Desglose");
    for (const GrupoDesgloseIva &g : grupos) {
        w.abrir("sf:DetalleDesglose");
        w.hoja("sf:ClaveRegimen", "01");
        w.hoja("sf:CalificacionOperacion", "S1");
        // Rate 0 leaves out the rate element only; base and tax are written as usual.
        if (g.tipo > 0) w.hoja("sf:TipoImpositivo", fmt(g.tipo));
        w.hoja("sf:BaseImponibleOimporteNoSujeto", fmt(g.base));
        w.hoja("sf:CuotaRepercutida", fmt(g.cuota));
        w.cerrar();
    }
    w.cerrar();
}

// A record fingerprinted before its amounts were kept: the plain sums per rate of its
// lines and its stored totals, as it was sent then.
void escribirDesgloseAntiguo(Escritor &w, const Documento &doc) {
    std::vector<GrupoDesgloseIva> grupos;
    for (const LineaDocumento &l : doc.lineas) {
        const double base = l.precio * l.cantidad * (1 - l.descuento / 100);
        // Groups follow the first appearance of each rate, and rates have to be exactly equal to
        // share a group.
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const GrupoDesgloseIva &g) { return g.tipo == l.iva; });
        if (it == grupos.end()) {
            grupos.push_back({l.iva, 0, 0});
            // `it` pointed at the end and push_back may have invalidated it, so it is set to the
            // new group.
            it = std::prev(grupos.end());
        }
        it->base += base;
        // Nothing is rounded per line: 10.55 and 20.55 at 10 % add up to a tax of 3.11, rounded
        // only when written.
        it->cuota += base * l.iva / 100;
    }
    // With no lines to add up, the stored subtotal stands as the only group, at rate 0 and without
    // tax.
    if (doc.lineas.empty()) grupos.push_back({0, doc.subtotal, 0});
    escribirGrupos(w, grupos);
    w.hoja("sf:CuotaTotal", fmt(doc.totalIva));
    w.hoja("sf:ImporteTotal", fmt(doc.total));
}

// Both stored amounts are needed for the strict path; if either is missing, the record is written
// the old way, without comparison.
void escribirDesglose(Escritor &w, const Documento &doc,
                      const VerifactuXmlBuilder::Complementos &c) {
    if (!doc.verifactu.cuotaTotal || !doc.verifactu.importeTotal) {
        escribirDesgloseAntiguo(w, doc);
        return;
    }
    // The lines are only used when the caller supplies no breakdown.
    const DesgloseIva d = c.desglose ? *c.desglose : DesgloseIva::deDocumento(doc.lineas);
    std::vector<GrupoDesgloseIva> grupos = d.grupos;
    // Puts a group of zeros in the message, while the comparison still uses the totals of `d`.
    if (grupos.empty()) grupos.push_back({0, 0, 0});
    // The amounts fingerprinted are the breakdown's; a record whose lines no longer give
    // them is not sent with a breakdown the agency would refuse.
    if (fmt(d.cuota) != *doc.verifactu.cuotaTotal || fmt(d.total) != *doc.verifactu.importeTotal)
        throw RegistroVerifactuInvalido(
            "El desglose de IVA del registro " + doc.numero + " no coincide con sus importes (" +
            *doc.verifactu.cuotaTotal + " / " + *doc.verifactu.importeTotal + ")");
    // Reached only once both amounts match, so the groups and the two stored totals below tell the
    // same story.
    escribirGrupos(w, grupos);
    w.hoja("sf:CuotaTotal", *doc.verifactu.cuotaTotal);
    w.hoja("sf:ImporteTotal", *doc.verifactu.importeTotal);
}

}  // namespace

// Case and length matter; "r1" is not R1.
bool VerifactuXmlBuilder::esTipoValido(const std::string &tipo) {
    static const char *const tipos[] = {"F1", "F2", "R1", "R2", "R3", "R4", "R5"};
    for (const char *t : tipos)
        if (tipo == t) return true;
    return false;
}

// QDate catches what the pattern can't: 30-02-2025 has the right shape but is no date. The pattern
// in turn holds days and months to two digits.
bool VerifactuXmlBuilder::esFechaValida(const std::string &fecha) {
    static const QRegularExpression re(QStringLiteral("^\\d{2}-\\d{2}-\\d{4}$"));
    const QString f = QString::fromStdString(fecha);
    return re.match(f).hasMatch() && QDate::fromString(f, QStringLiteral("dd-MM-yyyy")).isValid();
}

// Half a pair counts as nothing kept; number and date then both come from `anterior`.
bool VerifactuXmlBuilder::guardaTextosAnterior(const Documento &doc) {
    return hayTexto(doc.verifactu.numSerieAnterior) &&
           hayTexto(doc.verifactu.fechaExpedicionAnterior);
}

// Exactly 64 characters, digits or capital A to F; the same fingerprint in lower case is refused.
bool VerifactuXmlBuilder::esHuellaValida(const std::string &huella) {
    if (huella.size() != 64) return false;
    for (char c : huella)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Stops at the first fault. buildSoap dereferences `huella` and reads the first character of the
// type without testing them again, so it must run before. A missing type is taken as F1, and the
// messages quote no more than ten characters of a bad value.
void VerifactuXmlBuilder::comprobarRegistro(const Documento &doc) {
    const std::string tipo = doc.verifactu.tipoFactura.value_or("F1");
    if (!esTipoValido(tipo))
        throw RegistroVerifactuInvalido("Tipo de factura VeriFactu no válido: " + texto(tipo, 10));
    if (!doc.verifactu.huella || !esHuellaValida(*doc.verifactu.huella))
        throw RegistroVerifactuInvalido("Huella VeriFactu no válida en el registro");
    // The previous fingerprint matters only for a chained record; with `esPrimera` set, whatever
    // is stored there is passed over.
    const bool encadenado = !doc.verifactu.esPrimera && doc.verifactu.huellaAnterior &&
                            !doc.verifactu.huellaAnterior->empty();
    if (encadenado && !esHuellaValida(*doc.verifactu.huellaAnterior))
        throw RegistroVerifactuInvalido("Huella anterior VeriFactu no válida en el registro");
    // Missing or empty dates are let through: buildSoap has a fallback for each.
    for (const auto *fecha :
         {&doc.verifactu.fechaExpedicion, &doc.verifactu.fechaExpedicionAnterior})
        if (hayTexto(*fecha) && !esFechaValida(**fecha))
            throw RegistroVerifactuInvalido("Fecha de expedición no válida en el registro: " +
                                            texto(**fecha, 10));
    // Empty is not the same as absent here: an empty offset is malformed and throws.
    if (doc.verifactu.husoHorario && !segundosDeHuso(*doc.verifactu.husoHorario))
        throw RegistroVerifactuInvalido("Huso horario no válido en el registro: " +
                                        texto(*doc.verifactu.husoHorario, 10));
}

// Near midnight the offset picks the day: 22:30 UTC on 30 June is 1 July at "+02:00".
std::string VerifactuXmlBuilder::fechaDelRegistro(const QDateTime &momento,
                                                  const std::optional<std::string> &huso) {
    return VerifactuHashGenerator::formatearFechaDDMMAAAA(enHuso(momento, huso));
}

std::string VerifactuXmlBuilder::marcaGeneracion(const QDateTime &momento,
                                                 const std::optional<std::string> &huso) {
    // Falls back to UTC and not to local time, as fechaDelRegistro does. One value is used for the
    // shift and for the formatter, which keeps the hour and its offset consistent.
    const std::string h = huso.value_or("+00:00");
    return VerifactuHashGenerator::formatearIso8601ConHuso(enHuso(momento, h), h);
}

// Filters and cuts but doesn't escape: the writer does that, and doing it here as well would show
// "&amp;" to the receiver as text.
std::string VerifactuXmlBuilder::texto(const std::string &valor, int maximo) {
    // Invalid UTF-8 becomes U+FFFD here, which XML allows.
    const QString entrada = QString::fromStdString(valor);
    QString limpio;
    limpio.reserve(entrada.size());
    int cuenta = 0;
    // Code points, not UTF-16 units, are counted, so the cut can't fall inside a surrogate pair.
    for (const char32_t c : entrada.toUcs4()) {
        const bool valido = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                            (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!valido) continue;
        // Comes after the filter, so only characters that are kept count. A limit of 0 gives an
        // empty text.
        if (cuenta == maximo) break;
        limpio += QString::fromUcs4(&c, 1);
        ++cuenta;
    }
    return limpio.toStdString();
}

// The invoice's remarks come first, then a fixed phrase if it has no lines, else its line names.
// The length limit is applied by the caller.
std::string VerifactuXmlBuilder::descripcionOperacion(const Documento &doc) {
    QString d;
    if (doc.observaciones && !doc.observaciones->empty()) {
        d = QString::fromStdString(*doc.observaciones);
    } else if (doc.lineas.empty()) {
        d = QStringLiteral("Prestación de servicios");
    } else {
        QStringList nombres;
        // From the fourth line on, names are left out without any mark.
        for (size_t i = 0; i < doc.lineas.size() && i < 3; ++i)
            nombres << QString::fromStdString(doc.lineas[i].nombre);
        d = nombres.join(QStringLiteral(", "));
    }
    return d.toStdString();
}

std::string VerifactuXmlBuilder::buildSoap(const std::string &cif, const SifConfig &config,
                                           const Documento &doc, const Anterior &anterior,
                                           const std::string &nombre,
                                           const Complementos &complementos) {
    // Nothing is written before this passes, and the unguarded reads further down depend on it.
    comprobarRegistro(doc);
    const std::string tipo = doc.verifactu.tipoFactura.value_or("F1");
    const std::string nif = texto(cif, sinCorte);
    const std::string razon = texto(nombre, 120);

    Escritor w;
    // The pending namespace declarations land on this element, so it has to be the first one
    // opened.
    w.abrir("soapenv:Envelope");
    w.vacio("soapenv:Header");
    w.abrir("soapenv:Body");
    w.abrir("sfLR:RegFactuSistemaFacturacion");
    w.abrir("sfLR:Cabecera");
    w.abrir("sf:ObligadoEmision");
    w.hoja("sf:NombreRazon", razon);
    w.hoja("sf:NIF", nif);
    w.cerrar();
    w.vacio("sf:RemisionVoluntaria");
    w.cerrar();
    w.abrir("sfLR:RegistroFactura");
    w.abrir("sf:RegistroAlta");
    w.hoja("sf:IDVersion", "1.0");
    w.abrir("sf:IDFactura");
    w.hoja("sf:IDEmisorFactura", nif);
    w.hoja("sf:NumSerieFactura", texto(doc.numero, sinCorte));
    // A stored issue date is sent unchanged; otherwise the day comes from `doc.fecha` as seen in
    // the record's offset.
    w.hoja("sf:FechaExpedicionFactura",
           hayTexto(doc.verifactu.fechaExpedicion)
               ? *doc.verifactu.fechaExpedicion
               : fechaDelRegistro(doc.fecha, doc.verifactu.husoHorario));
    w.cerrar();
    w.hoja("sf:NombreRazonEmisor", razon);
    w.hoja("sf:TipoFactura", tipo);
    if (tipo[0] == 'R') {
        w.hoja("sf:TipoRectificativa", "I");
        // The reference to the corrected invoice is optional: without it, only
        // sf:TipoRectificativa marks the correction.
        if (const auto &r = complementos.rectificada) {
            w.abrir("sf:FacturasRectificadas");
            w.abrir("sf:IDFacturaRectificada");
            w.hoja("sf:IDEmisorFactura", nif);
            w.hoja("sf:NumSerieFactura", texto(r->numero, 60));
            w.hoja("sf:FechaExpedicionFactura", texto(r->fecha, 10));
            // Closes sf:IDFacturaRectificada, then sf:FacturasRectificadas.
            w.cerrar();
            w.cerrar();
        }
    }
    w.hoja("sf:DescripcionOperacion", texto(descripcionOperacion(doc), 500));
    const bool sinNif = !doc.clienteNif || doc.clienteNif->empty();
    // An F1 without a client NIF gets this flag and also, further down, sf:IDOtro in place of
    // sf:NIF.
    if (tipo != "F2" && tipo != "R5" && sinNif)
        w.hoja("sf:FacturaSinIdentifDestinatarioArt61d", "S");
    if (tieneRecibidor(tipo)) {
        w.abrir("sf:Destinatarios");
        w.abrir("sf:IDDestinatario");
        w.hoja("sf:NombreRazon", texto(doc.clienteNombre, 120));
        if (!sinNif) {
            w.hoja("sf:NIF", texto(*doc.clienteNif, sinCorte));
        } else {
            w.abrir("sf:IDOtro");
            w.hoja("sf:IDType", "07");
            w.hoja("sf:ID", "NO_CONSTA");
            w.cerrar();
        }
        w.cerrar();
        w.cerrar();
    }

    // A mismatch throws from inside the open sf:RegistroAlta; the half-written buffer goes away
    // with `w`.
    escribirDesglose(w, doc, complementos);

    w.abrir("sf:Encadenamiento");
    // Mirrors the condition in comprobarRegistro, so a fingerprint that reaches the else branch
    // has been checked. Keep the two in step.
    if (doc.verifactu.esPrimera || !doc.verifactu.huellaAnterior ||
        doc.verifactu.huellaAnterior->empty()) {
        w.hoja("sf:PrimerRegistro", "S");
    } else {
        // The texts kept on the record when it was chained win over any looked up.
        const bool guardados = guardaTextosAnterior(doc);
        // A number or date that is neither kept nor looked up ends as an empty element, without an
        // exception.
        const std::string numero =
            guardados ? *doc.verifactu.numSerieAnterior : anterior.numero.value_or("");
        const std::string fecha =
            guardados ? *doc.verifactu.fechaExpedicionAnterior : anterior.fecha.value_or("");
        w.abrir("sf:RegistroAnterior");
        w.hoja("sf:IDEmisorFactura", nif);
        w.hoja("sf:NumSerieFactura", texto(numero, sinCorte));
        w.hoja("sf:FechaExpedicionFactura", texto(fecha, 10));
        w.hoja("sf:Huella", *doc.verifactu.huellaAnterior);
        w.cerrar();
    }
    // Outside the if, since it closes sf:Encadenamiento for both branches.
    w.cerrar();

    w.abrir("sf:SistemaInformatico");
    w.hoja("sf:NombreRazon", texto(config.productorNombre, 120));
    w.hoja("sf:NIF", texto(config.productorNif, sinCorte));
    w.hoja("sf:NombreSistemaInformatico", texto(config.sistemaNombre, 30));
    // Cut to two characters without notice, so identifiers that share their first two would look
    // alike.
    w.hoja("sf:IdSistemaInformatico", texto(config.sistemaId, 2));
    w.hoja("sf:Version", texto(config.sistemaVersion, 50));
    w.hoja("sf:NumeroInstalacion", texto(config.numeroInstalacion, 100));
    w.hoja("sf:TipoUsoPosibleSoloVerifactu", config.modoSoloVerifactu ? "S" : "N");
    w.hoja("sf:TipoUsoPosibleMultiOT", config.usoVariosObligados ? "S" : "N");
    w.hoja("sf:IndicadorMultiplesOT", "N");
    w.cerrar();

    // With no stored generation time the element is written empty; the present time is not used in
    // its place.
    w.hoja("sf:FechaHoraHusoGenRegistro",
           doc.verifactu.fechaHoraGen
               ? marcaGeneracion(*doc.verifactu.fechaHoraGen, doc.verifactu.husoHorario)
               : std::string());
    w.hoja("sf:TipoHuella", "01");
    w.hoja("sf:Huella", *doc.verifactu.huella);
    // These five close sf:RegistroAlta, sfLR:RegistroFactura, sfLR:RegFactuSistemaFacturacion,
    // soapenv:Body and soapenv:Envelope, in that order.
    w.cerrar();
    w.cerrar();
    w.cerrar();
    w.cerrar();
    w.cerrar();
    return w.texto();
}

}  // namespace qx

/*
 * Builds the SOAP message for one invoice record as indented text. buildSoap first has the record
 * checked, then appends element after element to a string writer that neither escapes nor tracks
 * what is open, so values are cleaned beforehand and each closing call must repeat the name and
 * level of its opening. Amounts come from a VAT breakdown that has to agree with the totals stored
 * on the record, except for records without those totals. An unusable record ends in
 * RegistroVerifactuInvalido, and no partial text is returned.
 */
#include "shared/services/verifactu/verifactu_xml.h"

#include "core/util/dinero.h"
#include "shared/services/verifactu/verifactu_hash_generator.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <iterator>

#include <climits>
#include <utility>
#include <vector>

namespace qx {

namespace {

// Passed to texto() as the limit for NIFs and for the invoice numbers of the record and its
// predecessor, where a shortened value would name something else.
constexpr int sinCorte = INT_MAX;

// The breakdown is compared with the stored amounts in this text form, so a change of format here
// would make matching records fail.
std::string fmt(double valor) { return formatearFijo(valor, 2).toStdString(); }

// The offset in seconds of "+hh:mm" / "-hh:mm"; none when malformed.
std::optional<int> segundosDeHuso(const std::string &huso) {
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const auto m = re.match(QString::fromStdString(huso));
    if (!m.hasMatch()) return std::nullopt;
    const int h = m.captured(2).toInt();
    const int min = m.captured(3).toInt();
    // "+14:59" is still accepted and "+15:00" is not.
    if (h > 14 || min > 59) return std::nullopt;
    // "-03:30" gives (3 * 60 + 30) * 60 = 12600, returned as -12600.
    const int s = (h * 60 + min) * 60;
    return m.captured(1) == QLatin1String("-") ? -s : s;
}

// The instant stays the same and only its offset changes. Without a `huso` the result depends on
// the time zone of the machine; a malformed one throws.
QDateTime enHuso(const QDateTime &momento, const std::optional<std::string> &huso) {
    if (!huso) return momento.toLocalTime();
    const auto s = segundosDeHuso(*huso);
    if (!s) throw RegistroVerifactuInvalido("Huso horario no válido en el registro: " + *huso);
    return momento.toOffsetFromUtc(*s);
}

bool hayTexto(const std::optional<std::string> &t) { return t && !t->empty(); }

// F2 and R5 are left out, so for them buildSoap writes no recipient, even when the client's data
// is there.
bool tieneRecibidor(const std::string &tipo) {
    return tipo == "F1" || tipo == "F3" || tipo == "R1" || tipo == "R2" || tipo == "R3" ||
           tipo == "R4";
}

// Appends one line per call and keeps no stack of open elements: a forgotten or misnamed cerrar()
// yields broken XML without any error.
class Escritor {
public:
    // `atributos` goes right behind the name, so it must bring its own leading space.
    void abrir(const std::string &nombre, int nivel, const std::string &atributos = {}) {
        linea(nivel, "<" + nombre + atributos + ">");
    }
    void cerrar(const std::string &nombre, int nivel) { linea(nivel, "</" + nombre + ">"); }
    // `valor` is inserted as given: callers pass texts already made safe.
    void hoja(const std::string &nombre, int nivel, const std::string &valor) {
        linea(nivel, "<" + nombre + ">" + valor + "</" + nombre + ">");
    }
    void vacio(const std::string &nombre, int nivel) { linea(nivel, "<" + nombre + "/>"); }
    std::string texto() const { return texto_; }

private:
    // Two spaces per level, so level 5 starts at column ten. A negative level would turn into a
    // huge size in the cast.
    void linea(int nivel, const std::string &t) {
        texto_ += std::string(static_cast<size_t>(nivel) * 2, ' ') + t + "\n";
    }
    std::string texto_;
};

// Both callers make sure there is at least one group, so sf:Desglose is not left empty.
void escribirGrupos(Escritor &w, int n, const std::vector<GrupoDesgloseIva> &grupos) {
    w.abrir("sf:Desglose", n);
    for (const GrupoDesgloseIva &g : grupos) {
        w.abrir("sf:DetalleDesglose", n + 1);
        w.hoja("sf:ClaveRegimen", n + 2, "01");
        w.hoja("sf:CalificacionOperacion", n + 2, "S1");
        // A group at rate 0 carries no sf:TipoImpositivo, but its base and its amount of tax are
        // still written.
        if (g.tipo > 0) w.hoja("sf:TipoImpositivo", n + 2, fmt(g.tipo));
        w.hoja("sf:BaseImponibleOimporteNoSujeto", n + 2, fmt(g.base));
        w.hoja("sf:CuotaRepercutida", n + 2, fmt(g.cuota));
        w.cerrar("sf:DetalleDesglose", n + 1);
    }
    w.cerrar("sf:Desglose", n);
}

// A record fingerprinted before its amounts were kept: the plain sums per rate of its
// lines and its stored totals, as it was sent then.
void escribirDesgloseAntiguo(Escritor &w, int n, const Documento &doc) {
    std::vector<GrupoDesgloseIva> grupos;
    for (const LineaDocumento &l : doc.lineas) {
        const double base = l.precio * l.cantidad * (1 - l.descuento / 100);
        // Rates are matched exactly and groups keep the order in which their rate first appears in
        // the lines.
        auto it = std::find_if(grupos.begin(), grupos.end(),
                               [&](const GrupoDesgloseIva &g) { return g.tipo == l.iva; });
        if (it == grupos.end()) {
            grupos.push_back({l.iva, 0, 0});
            // push_back may move the vector's storage, so the iterator is taken again.
            it = std::prev(grupos.end());
        }
        it->base += base;
        // Sums stay unrounded until fmt() writes them. Lines of 100 and 50 at 21 % give a base of
        // 150 and a tax of 31.50. The totals written below are the stored ones, not these sums.
        it->cuota += base * l.iva / 100;
    }
    // Without lines, the stored subtotal goes out as one group at rate 0 with no tax.
    if (doc.lineas.empty()) grupos.push_back({0, doc.subtotal, 0});
    escribirGrupos(w, n, grupos);
    w.hoja("sf:CuotaTotal", n, fmt(doc.totalIva));
    w.hoja("sf:ImporteTotal", n, fmt(doc.total));
}

// A record lacking either stored amount takes the old path, which compares nothing. Otherwise the
// breakdown must reproduce both amounts to the cent, or the record is refused.
void escribirDesglose(Escritor &w, int n, const Documento &doc,
                      const VerifactuXmlBuilder::Complementos &c) {
    if (!doc.verifactu.cuotaTotal || !doc.verifactu.importeTotal) {
        escribirDesgloseAntiguo(w, n, doc);
        return;
    }
    // A breakdown supplied by the caller wins over one worked out from the lines.
    const DesgloseIva d = c.desglose ? *c.desglose : DesgloseIva::deDocumento(doc.lineas);
    std::vector<GrupoDesgloseIva> grupos = d.grupos;
    // An empty breakdown still has to pass the comparison below, and then goes out as a single
    // group of zeros.
    if (grupos.empty()) grupos.push_back({0, 0, 0});
    // The amounts fingerprinted are the breakdown's; a record whose lines no longer give
    // them is not sent with a breakdown the agency would refuse.
    if (fmt(d.cuota) != *doc.verifactu.cuotaTotal || fmt(d.total) != *doc.verifactu.importeTotal)
        throw RegistroVerifactuInvalido(
            "El desglose de IVA del registro " + doc.numero + " no coincide con sus importes (" +
            *doc.verifactu.cuotaTotal + " / " + *doc.verifactu.importeTotal + ")");
    escribirGrupos(w, n, grupos);
    // The stored texts can be written unescaped, as they have just been found equal to fmt()'s
    // output.
    w.hoja("sf:CuotaTotal", n, *doc.verifactu.cuotaTotal);
    w.hoja("sf:ImporteTotal", n, *doc.verifactu.importeTotal);
}

}  // namespace

// The comparison is exact: "f1" or "F1 " is refused.
bool VerifactuXmlBuilder::esTipoValido(const std::string &tipo) {
    static const char *const tipos[] = {"F1", "F2", "R1", "R2", "R3", "R4", "R5"};
    for (const char *t : tipos)
        if (tipo == t) return true;
    return false;
}

// The pattern demands two-digit days and months, and QDate then rejects days that don't exist:
// 31-02-2024 fits the pattern but fails.
bool VerifactuXmlBuilder::esFechaValida(const std::string &fecha) {
    static const QRegularExpression re(QStringLiteral("^\\d{2}-\\d{2}-\\d{4}$"));
    const QString f = QString::fromStdString(fecha);
    return re.match(f).hasMatch() && QDate::fromString(f, QStringLiteral("dd-MM-yyyy")).isValid();
}

// Both texts or neither. With only one of them, buildSoap takes number and date from `anterior`,
// so the pair is not mixed from two sources.
bool VerifactuXmlBuilder::guardaTextosAnterior(const Documento &doc) {
    return hayTexto(doc.verifactu.numSerieAnterior) &&
           hayTexto(doc.verifactu.fechaExpedicionAnterior);
}

// Lower-case digits are refused. What passes holds only 0-9 and A-F, which lets buildSoap write it
// without escaping.
bool VerifactuXmlBuilder::esHuellaValida(const std::string &huella) {
    if (huella.size() != 64) return false;
    for (char c : huella)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Throws at the first problem found. buildSoap relies on this having run: it dereferences `huella`
// and writes the type, the stored issue date and the fingerprints as they are. An absent type
// counts as F1. Refused values are cut to ten characters in the messages.
void VerifactuXmlBuilder::comprobarRegistro(const Documento &doc) {
    const std::string tipo = doc.verifactu.tipoFactura.value_or("F1");
    if (!esTipoValido(tipo))
        throw RegistroVerifactuInvalido("Tipo de factura VeriFactu no válido: " + texto(tipo, 10));
    if (!doc.verifactu.huella || !esHuellaValida(*doc.verifactu.huella))
        throw RegistroVerifactuInvalido("Huella VeriFactu no válida en el registro");
    // On a first record a leftover previous fingerprint is not looked at; buildSoap ignores it
    // too.
    const bool encadenado = !doc.verifactu.esPrimera && doc.verifactu.huellaAnterior &&
                            !doc.verifactu.huellaAnterior->empty();
    if (encadenado && !esHuellaValida(*doc.verifactu.huellaAnterior))
        throw RegistroVerifactuInvalido("Huella anterior VeriFactu no válida en el registro");
    for (const auto *fecha :
         {&doc.verifactu.fechaExpedicion, &doc.verifactu.fechaExpedicionAnterior})
        if (hayTexto(*fecha) && !esFechaValida(**fecha))
            throw RegistroVerifactuInvalido("Fecha de expedición no válida en el registro: " +
                                            texto(**fecha, 10));
    // An absent offset passes, but an empty one throws, since it doesn't fit the pattern.
    if (doc.verifactu.husoHorario && !segundosDeHuso(*doc.verifactu.husoHorario))
        throw RegistroVerifactuInvalido("Huso horario no válido en el registro: " +
                                        texto(*doc.verifactu.husoHorario, 10));
}

// The offset can decide the day: 23:30 UTC on 31 December falls on 1 January at "+01:00".
std::string VerifactuXmlBuilder::fechaDelRegistro(const QDateTime &momento,
                                                  const std::optional<std::string> &huso) {
    return VerifactuHashGenerator::formatearFechaDDMMAAAA(enHuso(momento, huso));
}

// Unlike fechaDelRegistro, an absent offset means "+00:00" here, not the machine's local time. The
// same `h` shifts the instant and is handed to the formatter, so clock time and offset agree.
std::string VerifactuXmlBuilder::marcaGeneracion(const QDateTime &momento,
                                                 const std::optional<std::string> &huso) {
    const std::string h = huso.value_or("+00:00");
    return VerifactuHashGenerator::formatearIso8601ConHuso(enHuso(momento, h), h);
}

// The ampersand must go first; replaced later, it would turn the "&lt;" made here into "&amp;lt;".
QString VerifactuXmlBuilder::esc(const QString &valor) {
    QString r = valor;
    r.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    r.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    r.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    r.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    r.replace(QLatin1Char('\''), QLatin1String("&apos;"));
    return r;
}

// Drops what XML 1.0 forbids, cuts, and escapes last. Escaping before the cut could split an
// entity, and would count "&" as five characters instead of one.
std::string VerifactuXmlBuilder::texto(const std::string &valor, int maximo) {
    // Invalid UTF-8 becomes U+FFFD here, which XML allows.
    const QString entrada = QString::fromStdString(valor);
    QString limpio;
    limpio.reserve(entrada.size());
    int cuenta = 0;
    // Going by code points counts a character outside the basic plane as one and keeps its
    // surrogate pair whole.
    for (const char32_t c : entrada.toUcs4()) {
        const bool valido = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                            (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
        if (!valido) continue;
        // Tested after the filter, so dropped characters don't use up the limit: with a limit of
        // 2, "A", a control character, "B", "C" gives "AB".
        if (cuenta == maximo) break;
        limpio += QString::fromUcs4(&c, 1);
        ++cuenta;
    }
    return esc(limpio).toStdString();
}

// Returns raw text. The caller cuts and escapes it, so escaping here would do it twice.
std::string VerifactuXmlBuilder::descripcionOperacion(const Documento &doc) {
    QString d;
    if (doc.observaciones && !doc.observaciones->empty()) {
        d = QString::fromStdString(*doc.observaciones);
    } else if (doc.lineas.empty()) {
        d = QStringLiteral("Prestación de servicios");
    } else {
        // Four lines named A, B, C and D give "A, B, C".
        QStringList nombres;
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
    // Must stay ahead of all writing, as the code below uses the record's optionals and raw texts
    // on the strength of it.
    comprobarRegistro(doc);
    const std::string tipo = doc.verifactu.tipoFactura.value_or("F1");
    const std::string nif = texto(cif, sinCorte);
    const std::string razon = texto(nombre, 120);

    Escritor w;
    std::string cabecera = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The prefixes used in every element below are bound here and nowhere else.
    w.abrir("soapenv:Envelope", 0,
            std::string(" xmlns:soapenv=\"") + nsSoap + "\" xmlns:sfLR=\"" + nsLR +
                "\" xmlns:sf=\"" + nsSF + "\"");
    w.vacio("soapenv:Header", 1);
    w.abrir("soapenv:Body", 1);
    w.abrir("sfLR:RegFactuSistemaFacturacion", 2);
    w.abrir("sfLR:Cabecera", 3);
    w.abrir("sf:ObligadoEmision", 4);
    w.hoja("sf:NombreRazon", 5, razon);
    w.hoja("sf:NIF", 5, nif);
    w.cerrar("sf:ObligadoEmision", 4);
    w.vacio("sf:RemisionVoluntaria", 4);
    w.cerrar("sfLR:Cabecera", 3);
    w.abrir("sfLR:RegistroFactura", 3);
    w.abrir("sf:RegistroAlta", 4);
    // The level of the children of sf:RegistroAlta; nested blocks count up from it.
    const int n = 5;
    w.hoja("sf:IDVersion", n, "1.0");
    w.abrir("sf:IDFactura", n);
    w.hoja("sf:IDEmisorFactura", n + 1, nif);
    w.hoja("sf:NumSerieFactura", n + 1, texto(doc.numero, sinCorte));
    // The date stored on the record wins. Only without it is the day derived from `doc.fecha`, in
    // the record's own offset.
    w.hoja("sf:FechaExpedicionFactura", n + 1,
           hayTexto(doc.verifactu.fechaExpedicion)
               ? *doc.verifactu.fechaExpedicion
               : fechaDelRegistro(doc.fecha, doc.verifactu.husoHorario));
    w.cerrar("sf:IDFactura", n);
    w.hoja("sf:NombreRazonEmisor", n, razon);
    w.hoja("sf:TipoFactura", n, tipo);
    // The check above leaves `tipo` non-empty, so its first character can be read.
    if (tipo[0] == 'R') {
        w.hoja("sf:TipoRectificativa", n, "I");
        // Without the corrected invoice's data the block is left out and the record still goes
        // ahead.
        if (const auto &r = complementos.rectificada) {
            w.abrir("sf:FacturasRectificadas", n);
            w.abrir("sf:IDFacturaRectificada", n + 1);
            w.hoja("sf:IDEmisorFactura", n + 2, nif);
            w.hoja("sf:NumSerieFactura", n + 2, texto(r->numero, 60));
            w.hoja("sf:FechaExpedicionFactura", n + 2, texto(r->fecha, 10));
            w.cerrar("sf:IDFacturaRectificada", n + 1);
            w.cerrar("sf:FacturasRectificadas", n);
        }
    }
    w.hoja("sf:DescripcionOperacion", n, texto(descripcionOperacion(doc), 500));
    const bool sinNif = !doc.clienteNif || doc.clienteNif->empty();
    // For the types that name a recipient, a missing NIF shows up twice: in this flag and in the
    // sf:IDOtro that replaces sf:NIF below.
    if (tipo != "F2" && tipo != "R5" && sinNif)
        w.hoja("sf:FacturaSinIdentifDestinatarioArt61d", n, "S");
    if (tieneRecibidor(tipo)) {
        w.abrir("sf:Destinatarios", n);
        w.abrir("sf:IDDestinatario", n + 1);
        w.hoja("sf:NombreRazon", n + 2, texto(doc.clienteNombre, 120));
        if (!sinNif) {
            w.hoja("sf:NIF", n + 2, texto(*doc.clienteNif, sinCorte));
        } else {
            w.abrir("sf:IDOtro", n + 2);
            w.hoja("sf:IDType", n + 3, "07");
            w.hoja("sf:ID", n + 3, "NO_CONSTA");
            w.cerrar("sf:IDOtro", n + 2);
        }
        w.cerrar("sf:IDDestinatario", n + 1);
        w.cerrar("sf:Destinatarios", n);
    }

    // May still throw; the text gathered so far is then discarded with the writer.
    escribirDesglose(w, n, doc, complementos);

    w.abrir("sf:Encadenamiento", n);
    // The exact opposite of `encadenado` in comprobarRegistro. If one changes, the other must too,
    // or an unchecked fingerprint could be written below.
    if (doc.verifactu.esPrimera || !doc.verifactu.huellaAnterior ||
        doc.verifactu.huellaAnterior->empty()) {
        w.hoja("sf:PrimerRegistro", n + 1, "S");
    } else {
        // The texts kept on the record when it was chained win over any looked up.
        const bool guardados = guardaTextosAnterior(doc);
        // When nothing was kept or looked up, the value is empty and so is the element.
        const std::string numero =
            guardados ? *doc.verifactu.numSerieAnterior : anterior.numero.value_or("");
        const std::string fecha =
            guardados ? *doc.verifactu.fechaExpedicionAnterior : anterior.fecha.value_or("");
        w.abrir("sf:RegistroAnterior", n + 1);
        w.hoja("sf:IDEmisorFactura", n + 2, nif);
        w.hoja("sf:NumSerieFactura", n + 2, texto(numero, sinCorte));
        w.hoja("sf:FechaExpedicionFactura", n + 2, texto(fecha, 10));
        w.hoja("sf:Huella", n + 2, *doc.verifactu.huellaAnterior);
        w.cerrar("sf:RegistroAnterior", n + 1);
    }
    w.cerrar("sf:Encadenamiento", n);

    w.abrir("sf:SistemaInformatico", n);
    w.hoja("sf:NombreRazon", n + 1, texto(config.productorNombre, 120));
    w.hoja("sf:NIF", n + 1, texto(config.productorNif, sinCorte));
    w.hoja("sf:NombreSistemaInformatico", n + 1, texto(config.sistemaNombre, 30));
    // Longer values are cut silently: "ABC" would go out as "AB". The same holds for the other
    // limits in this block.
    w.hoja("sf:IdSistemaInformatico", n + 1, texto(config.sistemaId, 2));
    w.hoja("sf:Version", n + 1, texto(config.sistemaVersion, 50));
    w.hoja("sf:NumeroInstalacion", n + 1, texto(config.numeroInstalacion, 100));
    w.hoja("sf:TipoUsoPosibleSoloVerifactu", n + 1, config.modoSoloVerifactu ? "S" : "N");
    w.hoja("sf:TipoUsoPosibleMultiOT", n + 1, config.usoVariosObligados ? "S" : "N");
    w.hoja("sf:IndicadorMultiplesOT", n + 1, "N");
    w.cerrar("sf:SistemaInformatico", n);

    // A record without a generation time gets an empty element, not the current time.
    w.hoja("sf:FechaHoraHusoGenRegistro", n,
           doc.verifactu.fechaHoraGen
               ? marcaGeneracion(*doc.verifactu.fechaHoraGen, doc.verifactu.husoHorario)
               : std::string());
    w.hoja("sf:TipoHuella", n, "01");
    w.hoja("sf:Huella", n, *doc.verifactu.huella);
    w.cerrar("sf:RegistroAlta", 4);
    w.cerrar("sfLR:RegistroFactura", 3);
    w.cerrar("sfLR:RegFactuSistemaFacturacion", 2);
    w.cerrar("soapenv:Body", 1);
    w.cerrar("soapenv:Envelope", 0);
    return cabecera + w.texto();
}

}  // namespace qx

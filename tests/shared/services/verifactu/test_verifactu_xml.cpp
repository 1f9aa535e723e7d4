// The registration envelope: the values the agency reads (checked against a fingerprint
// computed here from the record's own texts), the schema of the agency, the escaping and
// cutting of texts, and the codes refused before anything is built.
//
// The process runs in New York time while the records were issued in Madrid: the dates
// must come from the record's stored offset, not from this machine's zone.

#include "shared/services/verifactu/verifactu_xml_builder.h"

#include "verifactu_xsd.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

using qx::Documento;
using qx::LineaDocumento;
using qx::VerifactuXmlBuilder;

// Builds registration envelopes with VerifactuXmlBuilder and reads the XML back to compare it with
// values worked out here. registro() makes a document whose fingerprint is hashed from texts
// written by hand, sobre() turns it into an envelope, and huellaDelSobre() hashes the envelope's
// own values again, so a wrong date, amount or number makes the two differ. The other tests alter
// stored texts, amounts or codes on that document before building. main() must set the time zone
// before any date is converted. The macro lets QVariant carry the line vectors in test columns.
Q_DECLARE_METATYPE(std::vector<LineaDocumento>)

namespace {

// Goes into the hand-made fingerprint and also to the builder as issuer. The two uses must stay
// the same or the hashes cannot match.
const std::string cifEmpresa = "B98765430";
// A well-formed fingerprint of 64 upper-case hexadecimal digits; codigosInvalidos_data() derives
// its broken ones from it.
const std::string huellaPrevia = "53055CF434F3C2AA29818129EBDF733AC762E135D61EBDECFCBF36EBB5906F3A";

qx::SifConfig configuracion() {
    qx::SifConfig c;
    c.productorNif = "B11111111";
    c.productorNombre = "Quexal by Fendral";
    c.numeroInstalacion = "6f1c2a9e-0000-4000-8000-000000000001";
    c.verifactuActivo = true;
    return c;
}

// Hashes the UTF-8 bytes and gives upper-case hexadecimal. The case matters, because fingerprints
// are compared as text and the builder refuses lower case.
QString sha256(const QString &s) {
    return QString::fromLatin1(
        QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper());
}

// Issued at 23:30 UTC on 4 March 2025, i.e. 00:30 on 5 March in Madrid (+01:00).
Documento registro(const std::string &tipo, std::optional<std::string> nif, bool primera,
                   std::vector<LineaDocumento> lineas, double subtotal, double iva, double total) {
    Documento d;
    d.id = "d1";
    // The simplified types F2 and R5 get a number of the T series, the others one of the F series.
    d.numero = tipo == "F2" || tipo == "R5" ? "T2025/0003" : "F2025/0007";
    d.fecha = QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC);
    // The ampersand is there so that escaping is exercised in every envelope with a recipient.
    d.clienteNombre = "Sol & Mar";
    d.clienteNif = std::move(nif);
    d.lineas = std::move(lineas);
    d.subtotal = subtotal;
    d.totalIva = iva;
    d.total = total;
    d.verifactu.tipoFactura = tipo;
    d.verifactu.esPrimera = primera;
    // A first record keeps no previous fingerprint, and its hashed text then has an empty value
    // after "Huella=".
    if (!primera) d.verifactu.huellaAnterior = huellaPrevia;
    // Five seconds after the issue time, so the generation instant cannot be mistaken for d.fecha:
    // in Madrid it reads 2025-03-05T00:30:05+01:00.
    d.verifactu.fechaHoraGen = QDateTime(QDate(2025, 3, 4), QTime(23, 30, 5), Qt::UTC);
    d.verifactu.husoHorario = "+01:00";
    // The fingerprint as the issuing device computed it, from its Madrid texts.
    const QString cadena =
        QString("IDEmisorFactura=%1&NumSerieFactura=%2&FechaExpedicionFactura=05-03-2025"
                "&TipoFactura=%3&CuotaTotal=%4&ImporteTotal=%5&Huella=%6"
                "&FechaHoraHusoGenRegistro=2025-03-05T00:30:05+01:00")
            .arg(QString::fromStdString(cifEmpresa), QString::fromStdString(d.numero),
                 QString::fromStdString(tipo), QString::number(iva, 'f', 2),
                 QString::number(total, 'f', 2),
                 primera ? QString() : QString::fromStdString(huellaPrevia));
    // The dates in the hashed text are fixed and not derived from d.fecha. A builder that used the
    // zone of this process would write 04-03-2025 and the fingerprints would differ.
    d.verifactu.huella = sha256(cadena).toStdString();
    return d;
}

// The discount is a percentage: price 10, quantity 2 and discount 10 give a base of 18 in
// registros_data().
LineaDocumento linea(const std::string &nombre, double precio, double cantidad, double iva,
                     double descuento = 0) {
    LineaDocumento l;
    l.nombre = nombre;
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    l.descuento = descuento;
    return l;
}

// Texts of every element named `nombre` (any content, possibly empty), in order.
QStringList valores(const QString &xml, const QString &nombre) {
    // The content may not hold "<", so elements with children do not match, nor do opening tags
    // with attributes. The captured text is raw XML: an ampersand comes back as &amp;.
    const QRegularExpression re("<" + QRegularExpression::escape(nombre) + ">([^<]*)</" +
                                QRegularExpression::escape(nombre) + ">");
    QStringList r;
    auto it = re.globalMatch(xml);
    while (it.hasNext()) r << it.next().captured(1);
    return r;
}
// The mark keeps a missing element apart from an empty one, which gives an empty string.
QString valorVerifactuXml(const QString &xml, const QString &nombre) {
    const QStringList v = valores(xml, nombre);
    return v.isEmpty() ? QString("<ausente>") : v.first();
}

// The fingerprint recomputed from what the envelope itself says.
QString huellaDelSobre(const QString &xml) {
    // In a chained record the first sf:Huella is the previous one and the last its own. In a first
    // record the first is its own, so it must not be taken as the previous.
    const QString anterior =
        xml.contains("<sf:RegistroAnterior>") ? valores(xml, "sf:Huella").first() : QString();
    // first() picks the invoice's own number and date, since those of the previous record come
    // later in the envelope. The order and the names of the fields must match the text in
    // registro().
    return sha256(QString("IDEmisorFactura=%1&NumSerieFactura=%2&FechaExpedicionFactura=%3"
                          "&TipoFactura=%4&CuotaTotal=%5&ImporteTotal=%6&Huella=%7"
                          "&FechaHoraHusoGenRegistro=%8")
                      .arg(valores(xml, "sf:IDEmisorFactura").first(),
                           valores(xml, "sf:NumSerieFactura").first(),
                           valores(xml, "sf:FechaExpedicionFactura").first(),
                           valorVerifactuXml(xml, "sf:TipoFactura"),
                           valorVerifactuXml(xml, "sf:CuotaTotal"),
                           valorVerifactuXml(xml, "sf:ImporteTotal"), anterior,
                           valorVerifactuXml(xml, "sf:FechaHoraHusoGenRegistro")));
}

// "rate:base:cuota" per breakdown group, rate "-" when the element is absent.
QString desglose(const QString &xml) {
    QStringList grupos;
    // The lazy match ends at the nearest closing tag, so groups are not merged, and the dot has to
    // match line breaks because a group may span several lines.
    const QRegularExpression re("<sf:DetalleDesglose>(.*?)</sf:DetalleDesglose>",
                                QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(xml);
    while (it.hasNext()) {
        const QString g = it.next().captured(1);
        // A group without TipoImpositivo is legitimate, so its absence is tested before first(),
        // which needs a list that is not empty.
        const QStringList tipo = valores(g, "sf:TipoImpositivo");
        grupos << (tipo.isEmpty() ? "-" : tipo.first()) + ":" +
                      valorVerifactuXml(g, "sf:BaseImponibleOimporteNoSujeto") + ":" +
                      valorVerifactuXml(g, "sf:CuotaRepercutida");
    }
    return grupos.join('|');
}

// The default stands for a previous record that was looked up and found; passing {} stands for one
// that was not.
QString sobre(const Documento &d, VerifactuXmlBuilder::Anterior anterior = {
                                      std::string("F2025/0006"), std::string("04-03-2025")}) {
    return QString::fromStdString(VerifactuXmlBuilder::buildSoap(cifEmpresa, configuracion(), d,
                                                                 anterior, "Taller Sol S.L."));
}

}  // namespace

// Run by the main() below and not by a Qt Test macro, because the time zone has to be set first.
class TestVerifactuXml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void registros_data() {
        QTest::addColumn<QString>("tipo");
        // An empty text becomes an absent optional in registros(), not an empty tax id.
        QTest::addColumn<QString>("nif");
        QTest::addColumn<bool>("primera");
        QTest::addColumn<std::vector<LineaDocumento>>("lineas");
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<double>("iva");
        QTest::addColumn<double>("total");
        // Written as desglose() returns it: rate:base:cuota, groups parted by a bar, in the order
        // in which the rates first appear in the lines.
        QTest::addColumn<QString>("grupos");
        QTest::addColumn<QString>("destinatario");  // NIF, NO_CONSTA or "" for no block
        QTest::addColumn<bool>("art61d");

        // Lines of one rate join even when they are not adjacent: 100 + 10 x 2 = 120 at 21 % gives
        // 25.20, and 50 at 10 % gives 5.00. With the base of 170 that makes 200.20.
        QTest::newRow("F1 con NIF, encadenada, tres líneas a 21/10/21")
            << "F1"
            << "B12345674" << false
            << std::vector{linea("Pantalla", 100, 1, 21), linea("Cable", 50, 1, 10),
                           linea("Funda", 10, 2, 21)}
            << 170.0 << 30.2 << 200.2 << "21.00:120.00:25.20|10.00:50.00:5.00"
            << "B12345674" << false;
        // 10 x 2 less 10 % is 18.00, and 21 % of it is 3.78. An F1 without a tax id still has a
        // recipient block, filled with NO_CONSTA, and carries the art. 61d mark.
        QTest::newRow("F1 sin NIF, primera, descuento")
            << "F1"
            << "" << true << std::vector{linea("Reparación", 10, 2, 21, 10)} << 18.0 << 3.78
            << 21.78 << "21.00:18.00:3.78"
            << "NO_CONSTA" << true;
        // With no lines to group, the subtotal is sent as one group without a rate and with a zero
        // cuota.
        QTest::newRow("F1 sin líneas") << "F1"
                                       << "B12345674" << false << std::vector<LineaDocumento>{}
                                       << 50.0 << 0.0 << 50.0 << "-:50.00:0.00"
                                       << "B12345674" << false;
        // 12.10 / 1.21 takes the VAT out of the ticket price and leaves a base of 10. A simplified
        // invoice has no recipient block and no art. 61d mark.
        QTest::newRow("F2 ticket") << "F2"
                                   << "" << false << std::vector{linea("Café", 12.10 / 1.21, 1, 21)}
                                   << 10.0 << 2.10 << 12.10 << "21.00:10.00:2.10"
                                   << "" << false;
        // The line at 0 % gets a group of its own without a rate element, so it shows as
        // "-:1.00:0.00".
        QTest::newRow("F2 ticket a 21 y 0")
            << "F2"
            << "" << true << std::vector{linea("Café", 10, 1, 21), linea("Sello", 1, 1, 0)} << 11.0
            << 2.10 << 13.10 << "21.00:10.00:2.10|-:1.00:0.00"
            << "" << false;
        // The minus sign of the price carries through to the base, the cuota and the total.
        QTest::newRow("R1 rectificativa")
            << "R1"
            << "B12345674" << false << std::vector{linea("Pantalla", -100, 1, 21)} << -100.0
            << -21.0 << -121.0 << "21.00:-100.00:-21.00"
            << "B12345674" << false;
        QTest::newRow("R5 ticket rectificativo")
            << "R5"
            << "" << false << std::vector{linea("Café", -12.10 / 1.21, 1, 21)} << -10.0 << -2.10
            << -12.10 << "21.00:-10.00:-2.10"
            << "" << false;
    }
    void registros() {
        QFETCH(QString, tipo);
        QFETCH(QString, nif);
        QFETCH(bool, primera);
        QFETCH(std::vector<LineaDocumento>, lineas);
        QFETCH(double, subtotal);
        QFETCH(double, iva);
        QFETCH(double, total);
        // subtotal, iva and total are given by the row, and iva and total also enter the
        // fingerprint, so they must agree with the lines.
        const Documento d = registro(
            tipo.toStdString(), nif.isEmpty() ? std::nullopt : std::optional(nif.toStdString()),
            primera, lineas, subtotal, iva, total);
        const QString xml = sobre(d);

        // What the agency reads is what was fingerprinted, in Madrid's calendar.
        QCOMPARE(valores(xml, "sf:FechaExpedicionFactura").first(), QString("05-03-2025"));
        QCOMPARE(valorVerifactuXml(xml, "sf:FechaHoraHusoGenRegistro"),
                 QString("2025-03-05T00:30:05+01:00"));
        // This closes the circle: the hash of the texts in the envelope equals the one made from
        // the hand-written texts in registro().
        QCOMPARE(huellaDelSobre(xml), QString::fromStdString(*d.verifactu.huella));
        QCOMPARE(valores(xml, "sf:Huella").last(), QString::fromStdString(*d.verifactu.huella));

        QTEST(desglose(xml), "grupos");
        QFETCH(bool, art61d);
        QCOMPARE(xml.contains("<sf:FacturaSinIdentifDestinatarioArt61d>S<"), art61d);
        QFETCH(QString, destinatario);
        if (destinatario.isEmpty()) {
            QVERIFY(!xml.contains("<sf:Destinatarios>"));
        } else {
            QVERIFY(xml.contains("<sf:Destinatarios>"));
            // The recipient's name is the second NombreRazon in the envelope. It is compared in
            // escaped form because valores() does not decode entities.
            QCOMPARE(valores(xml, "sf:NombreRazon").at(1), QString("Sol &amp; Mar"));
            if (destinatario == "NO_CONSTA") {
                QCOMPARE(valorVerifactuXml(xml, "sf:IDType"), QString("07"));
                QCOMPARE(valorVerifactuXml(xml, "sf:ID"), QString("NO_CONSTA"));
            } else {
                QCOMPARE(valores(xml, "sf:NIF").at(1), destinatario);
            }
        }
        // The rectifying mark comes right after the type.
        const bool rectificativa = tipo.startsWith('R');
        QCOMPARE(xml.contains(QRegularExpression("<sf:TipoFactura>R\\d</sf:TipoFactura>\\s*"
                                                 "<sf:TipoRectificativa>I</sf:TipoRectificativa>")),
                 rectificativa);
        // The searched text is in the opening and in the closing tag, so 2 means exactly one
        // element and 0 means none.
        QCOMPARE(xml.count("TipoRectificativa>"), rectificativa ? 2 : 0);
        if (primera) {
            QVERIFY(xml.contains("<sf:PrimerRegistro>S</sf:PrimerRegistro>"));
            // Searching without a bracket or prefix rules out the opening and the closing tag
            // alike.
            QVERIFY(!xml.contains("RegistroAnterior"));
        } else {
            // Index 1 is the previous record, with the defaults of sobre(). In sf:Huella the order
            // is reversed, and the previous fingerprint comes first.
            QCOMPARE(valores(xml, "sf:NumSerieFactura").at(1), QString("F2025/0006"));
            QCOMPARE(valores(xml, "sf:FechaExpedicionFactura").at(1), QString("04-03-2025"));
            QCOMPARE(valores(xml, "sf:Huella").first(), QString::fromStdString(huellaPrevia));
        }
        // The system block says what the responsible declaration says (items e and f).
        QCOMPARE(valorVerifactuXml(xml, "sf:TipoUsoPosibleSoloVerifactu"), QString("S"));
        QCOMPARE(valorVerifactuXml(xml, "sf:TipoUsoPosibleMultiOT"), QString("S"));
        QCOMPARE(valorVerifactuXml(xml, "sf:IndicadorMultiplesOT"), QString("N"));
        QX_VALIDAR_XSD(xml.toUtf8());
    }

    // A record that keeps its fingerprinted amounts is sent with its lines' breakdown: the
    // groups add up to CuotaTotal, bases + CuotaTotal = ImporteTotal, and a rectifying
    // record names the invoice or ticket it corrects.
    void desgloseGuardado_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("conIva");  // the lines are a ticket's, VAT included
        QTest::addColumn<std::vector<LineaDocumento>>("lineas");
        QTest::addColumn<QString>("grupos");
        QTest::addColumn<QString>("cuota");
        QTest::addColumn<QString>("importe");

        // Rounding is done per group. Three lines of 0.50 make 1.50, whose cuota 0.315 becomes
        // 0.32; rounding 0.105 line by line would add up to 0.33. 0.35 x 4.5 = 1.575 becomes 1.58,
        // with a cuota of 0.16. In total 1.50 + 1.58 + 0.48 = 3.56.
        const auto tresMedios = std::vector{linea("A", 0.5, 1, 21), linea("B", 0.5, 1, 21),
                                            linea("C", 0.5, 1, 21), linea("D", 0.35, 4.5, 10)};
        QTest::newRow("F1 cuotas redondeadas por grupo")
            << "F1" << false << tresMedios << "21.00:1.50:0.32|10.00:1.58:0.16"
            << "0.48"
            << "3.56";
        std::vector<LineaDocumento> negadas = tresMedios;
        // Only the prices change sign, so the rounding must be symmetric: -1.575 has to become
        // -1.58, not -1.57.
        for (auto &l : negadas) l.precio = -l.precio;
        QTest::newRow("R1 su negación exacta")
            << "R1" << false << negadas << "21.00:-1.50:-0.32|10.00:-1.58:-0.16"
            << "-0.48"
            << "-3.56";
        // Prices include VAT here. The lines at 10 % come to 5.18, split into 4.71 and 0.47; the
        // 3.33 at 21 % splits into 2.75 and 0.58. With the 1.00 at 0 % the total is 5.18 + 1.00 +
        // 3.33 = 9.51.
        QTest::newRow("F2 precios con IVA")
            << "F2" << true
            << std::vector{linea("Agua", 0.35, 4.5, 10), linea("Café", 1.2, 3, 10),
                           linea("Sello", 1, 1, 0), linea("Bocadillo", 3.333, 1, 21)}
            << "10.00:4.71:0.47|-:1.00:0.00|21.00:2.75:0.58"
            << "1.05"
            << "9.51";
        QTest::newRow("R5 su negación exacta")
            << "R5" << true
            << std::vector{linea("Agua", -0.35, 4.5, 10), linea("Café", -1.2, 3, 10),
                           linea("Sello", -1, 1, 0), linea("Bocadillo", -3.333, 1, 21)}
            << "10.00:-4.71:-0.47|-:-1.00:0.00|21.00:-2.75:-0.58"
            << "-1.05"
            << "-9.51";
    }
    void desgloseGuardado() {
        QFETCH(QString, tipo);
        QFETCH(bool, conIva);
        QFETCH(std::vector<LineaDocumento>, lineas);
        QFETCH(QString, cuota);
        QFETCH(QString, importe);
        VerifactuXmlBuilder::Complementos c;
        // For a ticket the breakdown is computed from prices with VAT and handed to the builder.
        // For an invoice c.desglose stays unset and the groups must follow from the document's
        // lines.
        if (conIva) {
            std::vector<qx::LineaTicket> lt;
            for (const auto &l : lineas) {
                qx::LineaTicket t;
                t.precio = l.precio;
                t.cantidad = l.cantidad;
                t.iva = l.iva;
                lt.push_back(t);
            }
            c.desglose = qx::DesgloseIva::deTicket(lt);
        }
        const bool rectifica = tipo.startsWith('R');
        // Goes to the builder apart from the document, which has no field set for the corrected
        // invoice in this test.
        if (rectifica) c.rectificada = VerifactuXmlBuilder::Rectificada{"F2025/0001", "28-02-2025"};
        // The subtotal is passed as 0, so the expected bases cannot have been taken from it.
        Documento d = registro(tipo.toStdString(), std::nullopt, false, lineas, 0, cuota.toDouble(),
                               importe.toDouble());
        // These texts equal the two amounts that registro() hashed, which is why the fingerprint
        // check below still holds.
        d.verifactu.cuotaTotal = cuota.toStdString();
        d.verifactu.importeTotal = importe.toStdString();
        const QString xml = QString::fromStdString(VerifactuXmlBuilder::buildSoap(
            cifEmpresa, configuracion(), d, {std::string("F2025/0006"), std::string("04-03-2025")},
            "Taller Sol S.L.", c));

        QTEST(desglose(xml), "grupos");
        QCOMPARE(valorVerifactuXml(xml, "sf:CuotaTotal"), cuota);
        QCOMPARE(valorVerifactuXml(xml, "sf:ImporteTotal"), importe);
        QCOMPARE(huellaDelSobre(xml), QString::fromStdString(*d.verifactu.huella));
        // CuotaTotal is the sum of the groups; the bases and it make ImporteTotal.
        long long bases = 0, cuotas = 0;
        // The sums are made in whole cents to keep binary fractions out. For the F2 row the bases
        // are 471 + 100 + 275 = 846 and the cuotas 47 + 58 = 105, together 951.
        for (const QString &b : valores(xml, "sf:BaseImponibleOimporteNoSujeto"))
            bases += qRound64(b.toDouble() * 100);
        for (const QString &q : valores(xml, "sf:CuotaRepercutida"))
            cuotas += qRound64(q.toDouble() * 100);
        QCOMPARE(cuotas, qRound64(cuota.toDouble() * 100));
        QCOMPARE(bases + cuotas, qRound64(importe.toDouble() * 100));
        QCOMPARE(xml.contains("<sf:FacturasRectificadas>"), rectifica);
        if (rectifica) {
            // Cut down to the block first, because the same element names also occur for the
            // invoice itself and for the previous record.
            const QString bloque = xml.section("<sf:FacturasRectificadas>", 1)
                                       .section("</sf:FacturasRectificadas>", 0, 0);
            QCOMPARE(valorVerifactuXml(bloque, "sf:NumSerieFactura"), QString("F2025/0001"));
            QCOMPARE(valorVerifactuXml(bloque, "sf:FechaExpedicionFactura"), QString("28-02-2025"));
            QCOMPARE(valorVerifactuXml(bloque, "sf:IDEmisorFactura"),
                     QString::fromStdString(cifEmpresa));
        }
        QX_VALIDAR_XSD(xml.toUtf8());
    }

    // Stored amounts that the lines no longer give are not sent with another breakdown.
    void desgloseQueNoCuadra() {
        // 0.5 x 3 = 1.50 at 21 % gives 0.32 and 1.82, which is what the lines yield.
        Documento d = registro("F1", std::nullopt, true, {linea("A", 0.5, 3, 21)}, 1.5, 0.32, 1.82);
        // 0.31 and 1.81 agree with each other (1.50 + 0.31), so checking only that the stored
        // amounts add up would not catch this.
        d.verifactu.cuotaTotal = "0.31";
        d.verifactu.importeTotal = "1.81";
        QVERIFY_THROWS_EXCEPTION(qx::RegistroVerifactuInvalido, sobre(d));
    }

    // Texts from rows and settings: escaped, stripped of what XML 1.0 forbids, cut on
    // whole characters, and the envelope still valid.
    void textos_data() {
        QTest::addColumn<QString>("observaciones");
        QTest::addColumn<QString>("descripcion");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two units
        // The double quotes are expected as &quot; and the apostrophes as they are, which is valid
        // in element text.
        QTest::newRow("escapes") << "Sol & Mar <\"x\"> 'y'"
                                 << "Sol &amp; Mar &lt;&quot;x&quot;&gt; 'y'";
        // The literal is split because a hex escape takes in as many hexadecimal digits as follow,
        // and B and C are such digits. The tab is allowed in XML and stays; the other two controls
        // go.
        QTest::newRow("controles fuera") << QString("A\x01"
                                                    "B\x1F"
                                                    "C\tD")
                                         << "ABC\tD";
        QTest::newRow("600 cortado a 500") << QString(600, 'x') << QString(500, 'x');
        // The emoji is the 500th character but takes units 500 and 501 in UTF-16. The limit counts
        // characters, so it is kept whole and "zz" is dropped.
        QTest::newRow("cortado sin partir un emoji")
            << QString(499, 'x') + emoji + "zz" << QString(499, 'x') + emoji;
        // The document has four lines and the fallback description names the first three, joined
        // by a comma and a blank.
        QTest::newRow("vacío usa las líneas") << ""
                                              << "Pantalla, Cable, Funda";
    }
    void textos() {
        QFETCH(QString, observaciones);
        Documento d = registro("F1", std::string("B12345674"), true,
                               {linea("Pantalla", 1, 1, 21), linea("Cable", 1, 1, 21),
                                linea("Funda", 1, 1, 21), linea("Cuarta", 1, 1, 21)},
                               4, 0.84, 4.84);
        d.observaciones = observaciones.toStdString();
        // The control character is removed, while the angle brackets are kept and escaped.
        d.clienteNombre = "Pérez \x02<Hermanos>";
        const QString xml = sobre(d);
        QTEST(valorVerifactuXml(xml, "sf:DescripcionOperacion"), "descripcion");
        QCOMPARE(valores(xml, "sf:NombreRazon").at(1), QString("Pérez &lt;Hermanos&gt;"));
        QX_VALIDAR_XSD(xml.toUtf8());
    }

    // A previous record that could not be found leaves its number and date empty.
    void anteriorNoEncontrado() {
        // Not a first record, so the envelope needs a previous block even though sobre() is given
        // nothing to fill it with.
        const Documento d = registro("F1", std::nullopt, false, {}, 10, 0, 10);
        const QString xml = sobre(d, {});
        // at(1) needs a second element to exist, so the tags must be written with nothing between
        // them and not be left out.
        QCOMPARE(valores(xml, "sf:NumSerieFactura").at(1), QString());
        QCOMPARE(valores(xml, "sf:FechaExpedicionFactura").at(1), QString());
        // The previous fingerprint comes from the record itself, so it does not depend on the
        // lookup.
        QCOMPARE(valores(xml, "sf:Huella").first(), QString::fromStdString(huellaPrevia));
    }

    // The texts kept on the record when it was chained win over the stored instants and
    // over any previous record looked up; without them, the looked-up ones are used.
    void textosGuardados_data() {
        QTest::addColumn<bool>("guardados");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("numeroAnterior");
        QTest::addColumn<QString>("fechaAnterior");
        // The expected previous number and date differ from the defaults of sobre(), so the result
        // shows which source was used.
        QTest::newRow("guardados") << true << "05-03-2025"
                                   << "T2025/0002"
                                   << "05-03-2025";
        QTest::newRow("encadenado antes") << false << "05-03-2025"
                                          << "F2025/0006"
                                          << "04-03-2025";
    }
    void textosGuardados() {
        QFETCH(bool, guardados);
        Documento d = registro("F1", std::string("B12345674"), false,
                               {linea("Pantalla", 100, 1, 21)}, 100, 21, 121);
        // The stored instant says otherwise: only the kept text counts.
        d.fecha = QDateTime(QDate(2025, 3, 6), QTime(12, 0), Qt::UTC);
        if (guardados) {
            // Without this text the instant set above would give 06-03-2025, and the fingerprint,
            // hashed with 05-03-2025, would no longer match.
            d.verifactu.fechaExpedicion = "05-03-2025";
            d.verifactu.numSerieAnterior = "T2025/0002";
            d.verifactu.fechaExpedicionAnterior = "05-03-2025";
        } else {
            // With no text kept, the date has to come from the instant and the offset again, so
            // the instant is put back: 23:30 UTC is 00:30 on the 5th at +01:00.
            d.fecha = QDateTime(QDate(2025, 3, 4), QTime(23, 30), Qt::UTC);
        }
        const QString xml = sobre(d);
        QTEST(valores(xml, "sf:FechaExpedicionFactura").at(0), "fecha");
        QTEST(valores(xml, "sf:NumSerieFactura").at(1), "numeroAnterior");
        QTEST(valores(xml, "sf:FechaExpedicionFactura").at(1), "fechaAnterior");
        // The fingerprint was made with 05-03-2025, so it confirms the date in both rows.
        QCOMPARE(huellaDelSobre(xml), QString::fromStdString(*d.verifactu.huella));
        QX_VALIDAR_XSD(xml.toUtf8());
    }

    // Codes read back from a row are refused before anything is built.
    void codigosInvalidos_data() {
        // Names the field to spoil; codigosInvalidos() maps it to a member, and a name it does not
        // know would change nothing.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::newRow("tipo desconocido") << "tipo"
                                          << "F9";
        QTest::newRow("tipo en minúsculas") << "tipo"
                                            << "f1";
        // Starts with a valid code, so the whole text must be compared and not just its beginning.
        QTest::newRow("tipo con marcado") << "tipo"
                                          << "F1</sf:TipoFactura><x>";
        QTest::newRow("huella en minúsculas")
            << "huella" << QString::fromStdString(huellaPrevia).toLower();
        QTest::newRow("huella corta") << "huella" << QString::fromStdString(huellaPrevia).left(63);
        // 60 letters and the four characters of the tag make 64, so a check of the length alone
        // would let it through.
        QTest::newRow("huella con marcado") << "huella" << QString(60, 'A') + "<x/>";
        // Right length and upper case, but G is not a hexadecimal digit.
        QTest::newRow("anterior no hexadecimal") << "anterior" << QString(64, 'G');
        QTest::newRow("huso sin signo") << "huso"
                                        << "01:00";
        QTest::newRow("fecha guardada en otro formato") << "fecha"
                                                        << "2025-03-05";
        // It has the right shape but is no day of the calendar, so matching the pattern is not
        // enough.
        QTest::newRow("fecha anterior guardada imposible") << "fechaAnterior"
                                                           << "31-02-2025";
        QTest::newRow("fecha anterior con marcado") << "fechaAnterior"
                                                    << "05-03-2025<x/>";
    }
    void codigosInvalidos() {
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        // The document is buildable as it stands; the exception must therefore come from the one
        // field replaced below.
        Documento d = registro("F1", std::nullopt, false, {}, 10, 0, 10);
        const std::string v = valor.toStdString();
        if (campo == "tipo") d.verifactu.tipoFactura = v;
        if (campo == "huella") d.verifactu.huella = v;
        if (campo == "anterior") d.verifactu.huellaAnterior = v;
        if (campo == "huso") d.verifactu.husoHorario = v;
        if (campo == "fecha") d.verifactu.fechaExpedicion = v;
        if (campo == "fechaAnterior") {
            // The previous number is set along with the date, so the kept date is the one in use
            // and not the one looked up.
            d.verifactu.numSerieAnterior = "F2025/0006";
            d.verifactu.fechaExpedicionAnterior = v;
        }
        QVERIFY_THROWS_EXCEPTION(qx::RegistroVerifactuInvalido, sobre(d));
    }
};

int main(int argc, char **argv) {
    // TZ has to be in place, and re-read by tzset(), before the first conversion to local time.
    // New York is behind UTC, so 23:30 UTC on the 4th is still the 4th there, while Madrid is
    // already on the 5th.
    qputenv("TZ", "America/New_York");
    tzset();
    QCoreApplication app(argc, argv);
    TestVerifactuXml t;
    // The exit code is the number of failed tests, so 0 means success to whatever runs this
    // program.
    return QTest::qExec(&t, argc, argv);
}

#include "test_verifactu_xml.moc"

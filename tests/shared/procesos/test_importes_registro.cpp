// The amounts of a sale and of an invoice, end to end, on the embedded backend with
// VeriFactu active and the test tax agency running over mutual TLS: a ticket and an
// invoice whose prices are not whole cents of base (VAT-inclusive 0,35 at 10 %, a
// quantity of 4,5, a price of 3,333, discounts, every rate), and the rectification of
// each. For every record the same amounts are found on the paper (receipt and invoice
// PDF read back with pdftotext, and the QR code read back from the page), in the stored
// row, in the fingerprinted texts (the fingerprint recomputed from them) and in the
// registration XML the agency received, which is valid against the agency's schemas. A
// ticket turned into an invoice carries the ticket's amounts into all of them.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/uuid.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/documento_pdf.h"
#include "shared/printing/ticket_printer.h"
#include "shared/repositories/documento_repository.h"
#include "shared/repositories/historial_tickets_repository.h"
#include "shared/repositories/ticket_repository.h"
#include "shared/services/verifactu/agencia_prueba.h"
#include "shared/services/verifactu/verifactu_envio_service.h"
#include "shared/services/verifactu/verifactu_xsd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

using qx::Json;

namespace {

// The SOAP answer the test agency is scripted with in initTestCase. Both the submission state and
// the line state say Correcto, so each record sent should end as "aceptada", the state
// comprobarRegistro asks for.
const QByteArray respuestaCorrecta =
    "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Body>"
    "<tikR:RespuestaRegFactuSistemaFacturacion xmlns:tikR=\"urn:r\"><tikR:CSV>A-IMPORTES-1"
    "</tikR:CSV><tikR:EstadoEnvio>Correcto</tikR:EstadoEnvio><tikR:RespuestaLinea>"
    "<tikR:EstadoRegistro>Correcto</tikR:EstadoRegistro></tikR:RespuestaLinea>"
    "</tikR:RespuestaRegFactuSistemaFacturacion></env:Body></env:Envelope>";

// Issuer's tax number, shared by the database config, the printing config, the recomputed
// fingerprint and the expected QR address. They have to agree: a different value in one of them
// changes a hash or an address and the comparison fails.
const std::string cif = "B98765430";

// Texts of the elements called `nombre`, in document order. The name is matched literally, prefix
// included, on an opening tag without attributes, and `[^<]*` leaves out elements that hold child
// elements. When nothing matches the list is empty, and callers using value(0) get an empty string
// that fails their comparison.
QStringList valores(const QString &xml, const QString &nombre) {
    const QRegularExpression re("<" + nombre + ">([^<]*)</" + nombre + ">");
    QStringList r;
    auto it = re.globalMatch(xml);
    while (it.hasNext()) r << it.next().captured(1);
    return r;
}

// "rate:base:quota" per breakdown group of the XML, rate "-" when absent.
QStringList gruposXml(const QString &xml) {
    QStringList grupos;
    // The lazy `.*?` ends each match at the nearest closing tag; a greedy one would swallow all
    // the groups into a single match. The dot must also match line breaks, in case the XML is
    // indented.
    const QRegularExpression re("<sf:DetalleDesglose>(.*?)</sf:DetalleDesglose>",
                                QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(xml);
    while (it.hasNext()) {
        const QString g = it.next().captured(1);
        // A group may come without a rate, as the 0 % line of the ticket does: it gives
        // "-:1.00:0.00". A missing base or quota leaves an empty field instead, which no expected
        // group has.
        const QStringList tipo = valores(g, "sf:TipoImpositivo");
        grupos << (tipo.isEmpty() ? "-" : tipo.first()) + ":" +
                      valores(g, "sf:BaseImponibleOimporteNoSujeto").value(0) + ":" +
                      valores(g, "sf:CuotaRepercutida").value(0);
    }
    return grupos;
}

// Amount with a decimal point to whole cents. Rounding is needed because the binary product can
// fall just short: 0.29 * 100 is 28.999999999999996, which truncation would turn into 28. Text
// that is not a number gives 0.
long long cent(const QString &punto) { return qRound64(punto.toDouble() * 100); }

// "1.234,56 €" / "-3,50 €" / "1.234,56" → cents.
long long centEs(QString t) {
    // The thousands dots have to go before the comma becomes a dot, or the decimal point would be
    // removed with them: "1.234,56 €" becomes "1234,56", then "1234.56", then 123456.
    t.remove(QStringLiteral(" €")).remove(QLatin1Char('.')).replace(QLatin1Char(','), '.');
    return qRound64(t.toDouble() * 100);
}

// Text column of a row, or an empty string when the column is missing, null or not a string. A gap
// in the row thus shows up as a failed comparison and not as a JSON exception.
std::string texto(const Json &fila, const char *clave) {
    const auto it = fila.find(clave);
    return it != fila.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The fingerprint of a row, recomputed from the texts kept on it.
std::string huellaDeFila(const Json &f, const std::string &numero, const QString &generado) {
    // Field names, their order and the exact texts all enter the hash, so the amounts are taken as
    // stored and never reformatted: "1.5" and "1.50" give different fingerprints. A row with no
    // previous fingerprint contributes an empty `&Huella=`.
    const std::string cadena = "IDEmisorFactura=" + cif + "&NumSerieFactura=" + numero +
                               "&FechaExpedicionFactura=" + texto(f, "verifactu_fecha_expedicion") +
                               "&TipoFactura=" + texto(f, "verifactu_tipo_factura") +
                               "&CuotaTotal=" + texto(f, "verifactu_cuota_total") +
                               "&ImporteTotal=" + texto(f, "verifactu_importe_total") +
                               "&Huella=" + texto(f, "verifactu_huella_anterior") +
                               "&FechaHoraHusoGenRegistro=" + generado.toStdString();
    // Upper-case hexadecimal, because the comparison with verifactu_huella is case-sensitive.
    return QCryptographicHash::hash(QByteArray::fromStdString(cadena), QCryptographicHash::Sha256)
        .toHex()
        .toUpper()
        .toStdString();
}

// Rebuilds the generation time as it was fingerprinted: the stored instant in local time, to the
// second, followed by the offset text kept on the row. The process time zone must therefore match
// that offset, which is why main fixes TZ. The stored date must be readable, as the parsed result
// is dereferenced directly.
QString generadoDe(const Json &f) {
    const QDateTime gen = *qx::leerFechaIso(texto(f, "verifactu_fecha_hora_gen"));
    const QString huso = QString::fromStdString(texto(f, "verifactu_huso_horario"));
    return gen.toLocalTime().toString("yyyy-MM-ddTHH:mm:ss") + huso;
}

// The QR codes of every page of `pdf`, decoded (a long invoice carries it on its last).
QStringList qrDeLasPaginas(const QByteArray &pdf) {
    QTemporaryDir dir;
    const QString archivo = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    // Closed before pdftoppm starts, so that the buffered bytes are on disk when the other process
    // opens the file.
    f.close();
    // Writes one PNG per page, named from the prefix "p"; the filter below picks those up and
    // leaves doc.pdf out.
    qxtest::impresion::ejecutar(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("300"),
                                 QStringLiteral("-png"), archivo,
                                 dir.filePath(QStringLiteral("p"))});
    QStringList r;
    // `--raw` prints the bare content of each code without its type in front. Dropping empty parts
    // removes the trailing line break and lets a page without a code add nothing, so the result
    // holds one entry per code found.
    for (const QString &png : QDir(dir.path()).entryList({QStringLiteral("p*.png")}))
        r << QString::fromUtf8(
                 qxtest::impresion::ejecutar(
                     QStringLiteral("zbarimg"),
                     {QStringLiteral("-q"), QStringLiteral("--raw"), dir.filePath(png)}))
                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}

}  // namespace

// The test methods share one database, one company and one agency, so records and received
// requests pile up from one test to the next. Each test therefore finds its rows by id and no
// check counts on being the first record.
class TestImportesRegistro : public QObject {
    Q_OBJECT

    qxtest::CertificadosPrueba certs_;
    std::unique_ptr<qxtest::AgenciaPrueba> agencia_;
    std::unique_ptr<qx::SqliteBackend> backend_;
    std::unique_ptr<qx::EnvioVerifactuInstalado> envio_;
    std::string empresa_ = qx::nuevoUuid();
    qx::TenantConfig config_;

    // Waits for the record's submission to end; its row then.
    Json enviado(const std::string &tabla, const std::string &id) {
        // Processes events between reads, so that Qt work pending on this thread can advance while
        // it waits. The row must already exist. After 60 seconds the last row read is returned
        // whatever its state, and the first check in comprobarRegistro then reports the unfinished
        // submission.
        Json fila;
        QElapsedTimer reloj;
        reloj.start();
        do {
            qxtest::procesarEventos(20);
            fila = backend_->seleccionar(qx::Query(tabla).eq("id", id)).at(0);
        } while (texto(fila, "verifactu_estado_envio") != "aceptada" &&
                 texto(fila, "verifactu_estado_envio") != "rechazada" && reloj.elapsed() < 60000);
        return fila;
    }

    // The row's record against the fingerprint, the XML the agency got and the schema.
    // Gives the XML.
    QString comprobarRegistro(const Json &f, const std::string &numero, const QString &tipo,
                              const QString &cuota, const QString &importe,
                              const QStringList &grupos) {
        // QCOMPARE and QVERIFY leave the enclosing function with a plain `return;`, which does not
        // compile in a method that returns a QString; hence the lambdas called on the spot. A
        // failure leaves just its lambda: it is recorded, the second block still runs and the XML
        // is still returned.
        [&] {
            QCOMPARE(texto(f, "verifactu_estado_envio"), std::string("aceptada"));
            QCOMPARE(texto(f, "verifactu_tipo_factura"), tipo.toStdString());
            QCOMPARE(QString::fromStdString(texto(f, "verifactu_cuota_total")), cuota);
            QCOMPARE(QString::fromStdString(texto(f, "verifactu_importe_total")), importe);
            QCOMPARE(texto(f, "verifactu_entorno"), std::string("preproduccion"));
            QCOMPARE(texto(f, "verifactu_huella"), huellaDeFila(f, numero, generadoDe(f)));
        }();
        const QString xml = QString::fromStdString(texto(f, "verifactu_xml"));
        bool recibido = false;
        // The stored XML must equal, byte for byte in UTF-8, one of the bodies received. All
        // requests are searched because the agency also keeps those of earlier records.
        for (const auto &p : agencia_->peticiones) recibido |= p.cuerpo == xml.toUtf8();
        [&] {
            QVERIFY(recibido);
            QCOMPARE(valores(xml, "sf:CuotaTotal").value(0), cuota);
            QCOMPARE(valores(xml, "sf:ImporteTotal").value(0), importe);
            QCOMPARE(gruposXml(xml), grupos);
            // Added in whole cents so that the sums are exact. For the ticket at three rates:
            // quotas 47 + 0 + 58 = 105, bases 471 + 100 + 275 = 846, and 846 + 105 = 951, its
            // ImporteTotal.
            long long bases = 0, cuotas = 0;
            for (const QString &b : valores(xml, "sf:BaseImponibleOimporteNoSujeto"))
                bases += cent(b);
            for (const QString &c : valores(xml, "sf:CuotaRepercutida")) cuotas += cent(c);
            QCOMPARE(cuotas, cent(cuota));
            QCOMPARE(bases + cuotas, cent(importe));
            // The XML of a chained record also carries the fingerprint of the previous one, ahead
            // of its own; the last match is the record's.
            QCOMPARE(valores(xml, "sf:Huella").last(),
                     QString::fromStdString(texto(f, "verifactu_huella")));
        }();
        return xml;
    }

    // The QR code printed on `pdf`: the agency's pre-production address, the fingerprinted
    // issue date and the ImporteTotal.
    void comprobarQr(const QByteArray &pdf, const Json &f, const std::string &numero) {
        // Built from the same stored texts that were fingerprinted, so a QR code made from a
        // differently rounded or formatted amount does not match.
        const QString esperado = QString::fromStdString(
            qx::buildQrUrl(texto(f, "verifactu_fecha_expedicion"), cif, numero,
                           texto(f, "verifactu_importe_total"), qx::kDireccionValidacionQrPruebas));
        // These two checks hold the expected address itself to the pre-production host and the
        // stored amount; without them a mistake in buildQrUrl could be present on both sides of
        // the comparison below.
        QVERIFY(esperado.startsWith("https://prewww2.aeat.es/"));
        QVERIFY(esperado.endsWith("&importe=" +
                                  QString::fromStdString(texto(f, "verifactu_importe_total"))));
        // Comparing whole lists also requires exactly one code in the document: none, or one
        // repeated on each page, fails.
        QCOMPARE(qrDeLasPaginas(pdf), QStringList{esperado});
    }

private Q_SLOTS:
    void initTestCase() {
        QXTEST_CREAR_CERTIFICADOS(certs_);
        // A skip inside initTestCase skips all the tests of the class, so a machine without the
        // tools reports a skip and not failures.
        if (!qxtest::impresion::hayHerramientas())
            QSKIP("Faltan pdftotext, pdftoppm o zbarimg (poppler-utils, zbar-tools)");
        agencia_ = std::make_unique<qxtest::AgenciaPrueba>(certs_);
        agencia_->guion.cuerpo = respuestaCorrecta;

        const QString carpeta = qxtest::carpetaTemporal();
        qx::SqliteBackendOptions o;
        o.rutaBaseDatos = QDir(carpeta).filePath("quexal.db").toStdString();
        o.rutaEsquema = qxtest::archivoEsquema().toStdString();
        o.carpetaDatos = carpeta.toStdString();
        o.restaurarSesion = false;
        backend_ = std::make_unique<qx::SqliteBackend>(o);
        // The company goes in first because the config row refers to it by id.
        qxtest::esperar(backend_->insert("empresas", Json{{"id", empresa_}}));
        // The `&` in the fiscal name has to be escaped wherever the name enters XML, or the
        // document would not be well formed.
        qxtest::esperar(backend_->insert("config", Json{{"empresa_id", empresa_},
                                                        {"cif", cif},
                                                        {"nombre_empresa", "Bar Sol"},
                                                        {"nombre_fiscal", "Sol & Mar SL"}}));
        // VeriFactu has to be active before the first sale, since the tests expect a fingerprint
        // on each ticket and invoice as soon as it is created.
        qxtest::activarVerifactu(*backend_, empresa_, certs_);
        // Directs submissions to the test agency and is held until cleanup; without it `enviado`
        // would have no answer to wait for.
        envio_ =
            std::make_unique<qx::EnvioVerifactuInstalado>(qxtest::envioAgencia(*agencia_, certs_));
        config_.nombreEmpresa = "Bar Sol";
        config_.cif = cif;
    }
    void cleanupTestCase() {
        // Reverse order of creation: the submission set-up goes first, as it was built from the
        // agency and works while the backend is in use.
        envio_.reset();
        backend_.reset();
        agencia_.reset();
    }

    // A ticket at 10 %, 0 % and 21 % with VAT-inclusive prices, then its rectification.
    void ticketYSuRectificativo() {
        auto linea = qxtest::impresion::linea;
        qx::TicketRepository repo(*backend_, empresa_);
        qx::TicketRepository::Venta venta;
        // Arguments are name, VAT-inclusive price, quantity and rate. Agua falls on half a cent,
        // 0,35 × 4,5 = 1,575, and counts as 1,58; Bocadillo's 3,333 counts as 3,33.
        venta.lineas = {linea("Agua", 0.35, 4.5, 10), linea("Café", 1.2, 3, 10),
                        linea("Sello", 1, 1, 0), linea("Bocadillo", 3.333, 1, 21)};
        venta.metodoPago = "tarjeta";
        const qx::Ticket vendido = qxtest::esperar(repo.crearTicket(venta));
        // The fingerprint is part of the sale and is there when crearTicket finishes; the agency's
        // answer comes later and is awaited separately.
        QVERIFY(vendido.verifactu.huella);
        // 1,58 + 3,60 at 10 % = 5,18: base 4,71, VAT 0,47; 1,00 at 0 %; 3,33 at 21 %: base
        // 2,75, VAT 0,58. Total 9,51, VAT 1,05.
        const QStringList grupos{"10.00:4.71:0.47", "-:1.00:0.00", "21.00:2.75:0.58"};
        const Json fila = enviado("tickets", vendido.id);
        QCOMPARE(qRound64(fila.value("total", 0.0) * 100), 951);
        comprobarRegistro(fila, vendido.numero, "F2", "1.05", "9.51", grupos);

        // The receipt, as printed from the stored row.
        qx::TicketPrinter impresora(qx::TicketPrinter::Entorno{});
        const qx::Ticket guardado = qx::Ticket::fromRow(fila);
        const QByteArray pdf = qxtest::esperar(impresora.generarPdfBytes(guardado, config_));
        const QStringList papel = qxtest::impresion::textoPdf(pdf);
        const QString todo = papel.join('\n');
        // Each line row ends with its amount; they add up to the printed TOTAL.
        long long suma = 0;
        for (const QString &nombre : QStringList{"Agua", "Café", "Sello", "Bocadillo"}) {
            // The anchor and the trailing space select the row that starts with the whole product
            // name. A missing row gives an empty string, caught by the next check before it could
            // count as 0 cents.
            const QString fila_ = papel.filter(QRegularExpression("^" + nombre + " ")).value(0);
            QVERIFY2(!fila_.isEmpty(), qPrintable(todo));
            // The last two space-separated fields, as the euro sign is a field of its own on the
            // receipt: "1,58 €". In cents, 158 + 360 + 100 + 333 = 951.
            suma += centEs(fila_.section(' ', -2));
        }
        QVERIFY2(papel.contains("TOTAL 9,51 €"), qPrintable(todo));
        QCOMPARE(suma, 951LL);
        // The printed VAT rows are the record's groups.
        QVERIFY2(papel.contains("0% 1,00 € 0,00 €"), qPrintable(todo));
        QVERIFY(papel.contains("10% 4,71 € 0,47 €"));
        QVERIFY(papel.contains("21% 2,75 € 0,58 €"));
        comprobarQr(pdf, fila, vendido.numero);

        // Its rectification: the exact negation, naming the ticket it corrects.
        const qx::Ticket abono =
            qxtest::esperar(repo.crearTicketRectificativo(std::nullopt, guardado));
        QVERIFY(abono.verifactu.huella);
        const Json filaAbono = enviado("tickets", abono.id);
        const QString xml =
            comprobarRegistro(filaAbono, abono.numero, "R5", "-1.05", "-9.51",
                              {"10.00:-4.71:-0.47", "-:-1.00:0.00", "21.00:-2.75:-0.58"});
        // Narrows the search to the block of corrected invoices, because the number and date
        // elements also appear in the record's own identification. If the block is missing the
        // text is empty and both comparisons fail.
        const QString rect =
            xml.section("<sf:FacturasRectificadas>", 1).section("</sf:FacturasRectificadas>", 0, 0);
        QCOMPARE(valores(rect, "sf:NumSerieFactura").value(0),
                 QString::fromStdString(vendido.numero));
        QCOMPARE(valores(rect, "sf:FechaExpedicionFactura").value(0),
                 QString::fromStdString(texto(fila, "verifactu_fecha_expedicion")));
        const QByteArray pdfAbono =
            qxtest::esperar(impresora.generarPdfBytes(qx::Ticket::fromRow(filaAbono), config_));
        QVERIFY(qxtest::impresion::textoPdf(pdfAbono).contains("TOTAL -9,51 €"));
        comprobarQr(pdfAbono, filaAbono, abono.numero);
        QX_VALIDAR_XSD(xml.toUtf8());
        QX_VALIDAR_XSD(QByteArray::fromStdString(texto(fila, "verifactu_xml")));
    }

    // An invoice with net prices, a discount and rates 21, 10, 4 and 5, then its
    // rectifying invoice.
    void facturaYSuRectificativa() {
        // Unlike the ticket's helper, prices here are net of VAT, and the last argument is a
        // discount in percent.
        auto linea = [](std::string nombre, double precio, double cantidad, double iva,
                        double descuento = 0) {
            qx::LineaDocumento l;
            l.nombre = std::move(nombre);
            l.precio = precio;
            l.cantidad = cantidad;
            l.iva = iva;
            l.descuento = descuento;
            return l;
        };
        qx::DocumentoRepository repo(*backend_, empresa_);
        qx::Cliente cliente;
        cliente.nombre = "Lucía Fernández";
        cliente.nif = "12345678Z";
        // The three lines at 0,50 show that VAT is worked out on the sum of each rate and not per
        // line. Libro combines a fractional quantity with a discount: 19,99 × 1,5 × 0,85 = 25,487,
        // so 25,49.
        const qx::Documento emitida = qxtest::esperar(
            repo.crear(cliente,
                       {linea("Tornillo", 0.5, 1, 21), linea("Tuerca", 0.5, 1, 21),
                        linea("Arandela", 0.5, 1, 21), linea("Agua", 0.35, 4.5, 10),
                        linea("Libro", 19.99, 1.5, 4, 15), linea("Pan", 2.22, 1, 5)},
                       std::nullopt, qx::TipoDocumento::factura));
        QVERIFY(emitida.verifactu.huella);
        // 21 %: 1,50 → 0,315 → 0,32 (not 3 × 0,11); 10 %: 1,58 → 0,16; 4 %: 29,985 − 15 %
        // = 25,49 → 1,02; 5 %: 2,22 → 0,11. Subtotal 30,79, VAT 1,61, total 32,40.
        const QStringList grupos{"21.00:1.50:0.32", "10.00:1.58:0.16", "4.00:25.49:1.02",
                                 "5.00:2.22:0.11"};
        const Json fila = enviado("documentos", emitida.id);
        QCOMPARE(qRound64(fila.value("subtotal", 0.0) * 100), 3079);
        QCOMPARE(qRound64(fila.value("total_iva", 0.0) * 100), 161);
        QCOMPARE(qRound64(fila.value("total", 0.0) * 100), 3240);
        comprobarRegistro(fila, emitida.numero, "F1", "1.61", "32.40", grupos);

        // The PDF is generated from the stored row and not from `emitida`, so the paper is checked
        // against what was saved.
        const qx::Documento guardada = qx::Documento::fromRow(fila);
        const QByteArray pdf = qxtest::esperar(qx::DocumentoPdf::generar(guardada, config_));
        const QStringList papel = qxtest::impresion::textoPdf(pdf);
        const QString todo = papel.join('\n');
        long long suma = 0;
        for (const QString &nombre :
             QStringList{"Tornillo", "Tuerca", "Arandela", "Agua", "Libro", "Pan"}) {
            const QString f = papel.filter(QRegularExpression("^" + nombre + " ")).value(0);
            QVERIFY2(!f.isEmpty(), qPrintable(todo));
            // Here the last field alone is the amount: invoice lines are printed without a
            // separate euro sign, unlike the receipt's. In cents, 3 × 50 + 158 + 2549 + 222 =
            // 3079.
            suma += centEs(f.section(' ', -1));
        }
        // The line amounts add up to the subtotal; subtotal and VAT rows to the TOTAL.
        QVERIFY2(papel.contains("Subtotal 30,79 €"), qPrintable(todo));
        QCOMPARE(suma, 3079LL);
        // In cents, 32 + 16 + 102 + 11 = 161, and 3079 + 161 = 3240, the TOTAL row.
        QVERIFY(papel.contains("IVA 21% 0,32 €"));
        QVERIFY(papel.contains("IVA 10% 0,16 €"));
        QVERIFY(papel.contains("IVA 4% 1,02 €"));
        QVERIFY(papel.contains("IVA 5% 0,11 €"));
        QVERIFY(papel.contains("TOTAL 32,40 €"));
        comprobarQr(pdf, fila, emitida.numero);

        const qx::Documento rectificativa = qxtest::esperar(repo.crearRectificativa(guardada));
        const Json filaR = enviado("documentos", rectificativa.id);
        // The groups are compared as an ordered list, so the rectifying invoice must keep the
        // rates in the original's order as well as negate each base and quota.
        const QString xml = comprobarRegistro(
            filaR, rectificativa.numero, "R1", "-1.61", "-32.40",
            {"21.00:-1.50:-0.32", "10.00:-1.58:-0.16", "4.00:-25.49:-1.02", "5.00:-2.22:-0.11"});
        const QString rect =
            xml.section("<sf:FacturasRectificadas>", 1).section("</sf:FacturasRectificadas>", 0, 0);
        QCOMPARE(valores(rect, "sf:NumSerieFactura").value(0),
                 QString::fromStdString(emitida.numero));
        QCOMPARE(valores(rect, "sf:FechaExpedicionFactura").value(0),
                 QString::fromStdString(texto(fila, "verifactu_fecha_expedicion")));
        const QByteArray pdfR =
            qxtest::esperar(qx::DocumentoPdf::generar(qx::Documento::fromRow(filaR), config_));
        const QStringList papelR = qxtest::impresion::textoPdf(pdfR);
        QVERIFY(papelR.contains("Subtotal -30,79 €"));
        QVERIFY(papelR.contains("TOTAL -32,40 €"));
        comprobarQr(pdfR, filaR, rectificativa.numero);
        QX_VALIDAR_XSD(xml.toUtf8());
        QX_VALIDAR_XSD(QByteArray::fromStdString(texto(fila, "verifactu_xml")));
    }

    // A ticket turned into an invoice: 5,00 at 10 %, 4,00 at 21 % and 0,125 kg × 31,45 at
    // 10 %, with a modifier. The invoice's record, XML, paper and QR carry the ticket's
    // amounts (a net recomputation would give 9,01 and a cent more VAT); its printed lines
    // add up and name the modifier.
    void facturaDesdeTicket() {
        auto linea = qxtest::impresion::linea;
        qx::TicketRepository tickets(*backend_, empresa_);
        qx::TicketRepository::Venta venta;
        auto menu = linea("Menú", 5.00, 1, 10);
        menu.opciones = {"Sin gluten"};
        // Jamón is 31,45 × 0,125 = 3,93125, charged as 3,93; with 5,00 and 4,00 that makes the
        // 12,93 set as the sale's total.
        venta.lineas = {menu, linea("Vino", 4.00, 1, 21), linea("Jamón", 31.45, 0.125, 10)};
        venta.total = 12.93;
        venta.metodoPago = "tarjeta";
        const qx::Ticket vendido = qxtest::esperar(tickets.crearTicket(venta));
        const Json filaTicket = enviado("tickets", vendido.id);
        // 10 %: 5,00 + 3,93 = 8,93: base 8,12, VAT 0,81; 21 %: 4,00: base 3,31, VAT 0,69.
        const QStringList grupos{"10.00:8.12:0.81", "21.00:3.31:0.69"};
        comprobarRegistro(filaTicket, vendido.numero, "F2", "1.50", "12.93", grupos);

        qx::Cliente cliente;
        cliente.id = qx::nuevoUuid();
        cliente.nombre = "Lucía Fernández";
        cliente.nif = "12345678Z";
        // The customer is stored before the conversion, under the same id that is handed to
        // convertirAFactura.
        qxtest::esperar(backend_->insert("clientes", Json{{"id", cliente.id},
                                                          {"empresa_id", empresa_},
                                                          {"nombre", cliente.nombre},
                                                          {"nif", *cliente.nif}}));
        qx::HistorialTicketsRepository historial(*backend_, empresa_);
        const auto conversion =
            qxtest::esperar(historial.convertirAFactura(qx::Ticket::fromRow(filaTicket), cliente));
        const Json fila = enviado("documentos", conversion.factura.id);
        QCOMPARE(qRound64(fila.value("total", 0.0) * 100), 1293);
        QCOMPARE(qRound64(fila.value("total_iva", 0.0) * 100), 150);
        // Uses the very `grupos` checked on the ticket; of the expected values, just the number
        // and the type change, from F2 to F1.
        const QString xml =
            comprobarRegistro(fila, conversion.factura.numero, "F1", "1.50", "12.93", grupos);
        QX_VALIDAR_XSD(xml.toUtf8());

        const qx::Documento factura = qx::Documento::fromRow(fila);
        const QByteArray pdf = qxtest::esperar(qx::DocumentoPdf::generar(factura, config_));
        const QStringList papel = qxtest::impresion::textoPdf(pdf);
        const QString todo = papel.join('\n');
        long long suma = 0;
        int filas = 0;
        for (const auto &f : qxtest::impresion::filasDocumento(papel)) {
            ++filas;
            // Each printed row must hold by itself: quantity × price, less any discount, has to
            // give the printed amount. Totals that agree would not reveal a row whose own figures
            // do not.
            QVERIFY2(qxtest::impresion::lineaCuadra(f.cantidad, f.precio, f.importe, f.descuento),
                     qPrintable(f.cantidad + " × " + f.precio + " = " + f.importe + "\n" + todo));
            suma += centEs(f.importe);
        }
        // Guards the loop: with no rows recognised, its checks would pass without having run. The
        // modifier must not count as a fourth row.
        QVERIFY2(filas == 3, qPrintable(todo));
        QVERIFY2(papel.contains("Subtotal 11,43 €"), qPrintable(todo));
        // The printed amounts are net and add up to the two bases, 812 + 331 = 1143 cents,
        // although the ticket was priced with VAT included.
        QCOMPARE(suma, 1143LL);
        QVERIFY(papel.contains("IVA 10% 0,81 €"));
        QVERIFY(papel.contains("IVA 21% 0,69 €"));
        QVERIFY(papel.contains("TOTAL 12,93 €"));
        // Searched in the joined text, not as a whole line, so the modifier may share its line
        // with other text.
        QVERIFY(todo.contains("Sin gluten"));
        comprobarQr(pdf, fila, conversion.factura.numero);
    }
};

int main(int argc, char **argv) {
    // Set before anything handles dates, and followed by tzset so that the C library reads it
    // again. The local times rebuilt in generadoDe then do not depend on the machine's own zone.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    // A GUI application, not a core one, because producing the PDFs needs Qt's font support. The
    // test object is created after it and so destroyed before it.
    QGuiApplication app(argc, argv);
    TestImportesRegistro t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_importes_registro.moc"

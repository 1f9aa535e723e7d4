// The document PDF read back: pdftotext finds each type's number, client, lines, VAT
// groups and totals; a fingerprinted invoice's QR code decodes to its verification link;
// a long invoice runs over pages with the bank details only on the last; and the rules
// of colours, addresses, notes and file names.

#include "apoyo_impresion.h"
#include "core/platform/fuentes.h"
#include "shared/models/desglose_iva.h"
#include "shared/printing/documento_pdf.h"
#include "shared/printing/fuente_logos.h"
#include "support/soporte.h"

#include <QTest>

#include <ctime>

using namespace qx;
using namespace qxtest::impresion;

// Lets these two types be used as columns in addColumn and QFETCH. The macro has to stand outside
// any namespace and before the first use of the types as columns.
Q_DECLARE_METATYPE(qx::TipoDocumento)
Q_DECLARE_METATYPE(std::vector<qx::LineaDocumento>)

namespace {

// Used both as the company's bank details and inside the notes of some documents. The tests that
// remove it from the notes depend on the two texts being the same.
const char *kCuentas = "ES12 3456 7890 1234 5678 9012";

// The issuer used throughout. Its tax id ends up in the QR link, and accepting transfers makes the
// bank details print on a document without a payment method, so changing either affects several
// expectations.
TenantConfig empresaDocumentoPdf() {
    TenantConfig c;
    c.nombreEmpresa = "Talleres Ruiz SL";
    c.nombreComercial = "Ruiz Motor";
    c.cif = "B12345678";
    c.direccion = "Calle Mayor 1";
    c.cp = "28001";
    c.poblacion = "Madrid";
    c.telefono = "910000000";
    c.email = "hola@ruiz.example";
    c.cuentasBancarias = kCuentas;
    c.aceptar(MedioPago::transferencia, true);
    return c;
}

// The price comes before the quantity, and VAT and discount are percentages: ("Mano de obra", 40,
// 1.5, 21, 10) is 1.5 units at 40 less 10 %, that is 54 net.
LineaDocumento lineaDoc(std::string nombre, double precio, double cantidad, double iva,
                        double descuento = 0) {
    LineaDocumento l;
    l.nombre = std::move(nombre);
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    l.descuento = descuento;
    return l;
}

// A complete document with three lines and two VAT rates, paid by card so that it carries no bank
// details. The totals are stored and not derived on reading, so a test that replaces the lines
// must run calcularTotales again and copy the three results.
Documento documento(TipoDocumento tipo, std::string numero) {
    Documento d;
    d.id = "doc-1";
    d.tipo = tipo;
    d.numero = std::move(numero);
    d.fecha = QDateTime(QDate(2025, 3, 15), QTime(10, 0), Qt::LocalTime);
    d.clienteNombre = "Lucía Fernández";
    d.clienteNif = "12345678Z";
    d.clienteDireccion = "Av. del Puerto 8, 46011 Valencia";
    d.lineas = {lineaDoc("Cambio de embrague", 120, 1, 21), lineaDoc("Aceite 5W30", 9.5, 4, 10),
                lineaDoc("Mano de obra", 40, 1.5, 21, 10)};
    const auto t = Documento::calcularTotales(d.lineas);
    d.subtotal = t.subtotal;
    d.totalIva = t.totalIva;
    d.total = t.total;
    d.metodoCobro = "tarjeta";
    return d;
}

// Joins the printed lines with line breaks, so a search for a text without a break only succeeds
// inside a single line.
QString todo(const QByteArray &pdf) { return textoPdf(pdf).join(QLatin1Char('\n')); }

// A logo source that always fails, standing in for a network that is down.
class LogosRotos final : public FuenteLogos {
public:
    QCoro::Task<QImage> obtener(QString) override {
        throw std::runtime_error("sin red");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // task and delivered when it is awaited; without this line it would be thrown by the call
        // itself.
        co_return QImage();
    }
};

}  // namespace

// The slots share no fields, but initTestCase changes the whole process: time zone and fonts stay
// set for every later test.
class TestDocumentoPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the other slots. The time zone has to be set before any date is built, and
    // tzset makes the C library read the new value. The font resource has to be initialised before
    // registrarFuentes.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
        Q_INIT_RESOURCE(quexal_fonts);
        registrarFuentes();
        // Skipping here skips every test in the class, including those that only check rules and
        // read no PDF.
        if (!hayHerramientas())
            QSKIP("Faltan pdftotext, pdftoppm o zbarimg (poppler-utils, zbar-tools)");
    }

    void cadaTipo_data() {
        QTest::addColumn<TipoDocumento>("tipo");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("factura") << TipoDocumento::factura << "F2025/0007"
                                 << "FACTURA";
        QTest::newRow("presupuesto") << TipoDocumento::presupuesto << "P2025/0003"
                                     << "PRESUPUESTO";
        QTest::newRow("albaran") << TipoDocumento::albaran << "A2025/0012"
                                 << "ALBARÁN";
        QTest::newRow("proforma") << TipoDocumento::proforma << "FP2025/0003"
                                  << "FACTURA PROFORMA";
        QTest::newRow("informe tecnico") << TipoDocumento::informeTecnico << "IT2025/0001"
                                         << "INFORME TÉCNICO";
    }
    void cadaTipo() {
        QFETCH(TipoDocumento, tipo);
        QFETCH(QString, numero);
        QFETCH(QString, titulo);
        Documento d = documento(tipo, numero.toStdString());
        // Both texts are set for every type, but only the technical report is checked for them.
        d.diagnostico = "No arranca en frío";
        d.trabajoRealizado = "Sustituido el embrague";
        const QString t = todo(qxtest::esperar(DocumentoPdf::generar(d, empresaDocumentoPdf())));
        QVERIFY2(t.contains(titulo), qPrintable(t));
        QVERIFY(t.contains(numero));
        QVERIFY(t.contains(QStringLiteral("Lucía Fernández")));
        QVERIFY(t.contains(QStringLiteral("NIF/CIF: 12345678Z")));
        QVERIFY(t.contains(QStringLiteral("Talleres Ruiz SL")));
        QVERIFY(t.contains(QStringLiteral("Calle Mayor 1")));
        // Only the second part of the client's address is searched for: "Av. del Puerto 8, 46011
        // Valencia" may be split over two lines.
        QVERIFY(t.contains(QStringLiteral("46011 Valencia")));
        QVERIFY(t.contains(QStringLiteral("Fecha: 15/03/2025")));
        QVERIFY(t.contains(QStringLiteral("Pág. 1 / 1")));
        if (tipo == TipoDocumento::informeTecnico) {
            // Neither lines nor totals, whatever lines it holds; its texts instead.
            QVERIFY(!t.contains(QStringLiteral("Cambio de embrague")));
            QVERIFY(!t.contains(QStringLiteral("TOTAL")));
            QVERIFY(t.contains(QStringLiteral("Diagnóstico")));
            QVERIFY(t.contains(QStringLiteral("No arranca en frío")));
            QVERIFY(t.contains(QStringLiteral("Trabajo realizado")));
            // The state of the equipment was left unset, so its heading must not appear either.
            QVERIFY(!t.contains(QStringLiteral("Estado del equipo")));
            return;
        }
        // Line amounts, net: 120 × 1 at 21 % = 120,00; 9,50 × 4 at 10 % = 38,00; 40 × 1,5
        // − 10 % at 21 % = 54,00; they add up to the subtotal 212. VAT 21 % 36,54 and 10 %
        // 3,80.
        QVERIFY(t.contains(QStringLiteral("Cambio de embrague 1 ud. 120,00 - 21% 120,00")));
        QVERIFY(t.contains(QStringLiteral("Aceite 5W30 4 ud. 9,50 - 10% 38,00")));
        // The space between quantity and unit may be read back as a non-breaking or a plain one,
        // so both forms are accepted.
        QVERIFY(t.contains(QStringLiteral("Mano de obra 1,50\u00A0ud. 40,00 10% 21% 54,00")) ||
                t.contains(QStringLiteral("Mano de obra 1,50 ud. 40,00 10% 21% 54,00")));
        QVERIFY(t.contains(QStringLiteral("Subtotal 212,00 €")));
        QVERIFY(t.contains(QStringLiteral("IVA 21% 36,54 €")));
        QVERIFY(t.contains(QStringLiteral("IVA 10% 3,80 €")));
        QVERIFY(t.indexOf(QStringLiteral("IVA 21%")) < t.indexOf(QStringLiteral("IVA 10%")));
        QVERIFY(t.contains(QStringLiteral("TOTAL 252,34 €")));
        // Paid by card: no bank details; no QR block without a fingerprint.
        QVERIFY(!t.contains(QStringLiteral("Datos bancarios")));
        QVERIFY(!t.contains(QStringLiteral("VERI*FACTU")));
    }

    // Awkward lines on an invoice, a delivery note and a quote: every printed line's
    // quantity × unit price less its discount is its amount to the cent, the amounts add
    // up to the subtotal, and subtotal and VAT rows to the TOTAL.
    void lineasQueCuadran_data() {
        QTest::addColumn<TipoDocumento>("tipo");
        QTest::addColumn<std::vector<LineaDocumento>>("lineas");
        // Products that do not fall on a whole cent: 31.45 × 0.125 is 3.93125, and 8.264463 × 10
        // is 82.64463. Something has to be rounded, and the printed figures must still agree with
        // each other.
        QTest::newRow("a peso y con descuento")
            << TipoDocumento::factura
            << std::vector{lineaDoc("Jamón", 31.45, 0.125, 10), lineaDoc("Tornillos", 2, 0.105, 21),
                           lineaDoc("Mano de obra", 40, 1.5, 21, 12.5),
                           lineaDoc("Tarifa", 8.264463, 10, 21)};
        // The minus sign comes from the quantity in two lines and from the price in the other, so
        // the arithmetic and the reading of the amounts must hold for both.
        QTest::newRow("negativas")
            << TipoDocumento::albaran
            << std::vector{lineaDoc("Devolución", 12.34, -1, 21), lineaDoc("Abono", -5.555, 1, 10),
                           lineaDoc("Envase", 0.1234, -3, 21)};
        // A ticket's lines carried into an invoice: 2 × 1,98 and 10 × 13,20 at 21 % and
        // 3 × 0,35 at 10 %, VAT included.
        std::vector<LineaDocumento> ticket{lineaDoc("Refresco", 0, 2, 21),
                                           lineaDoc("Menú", 0, 10, 21), lineaDoc("Pan", 0, 3, 10)};
        ticket[0].precioConIva = 1.98;
        ticket[1].precioConIva = 13.20;
        ticket[2].precioConIva = 0.35;
        // The lines start with a net price of 0 and only the price with VAT filled in; this call
        // writes the net prices. It must run after the three assignments and before the vector is
        // copied into the row. At 21 %, 1.98 gives 1.63636…, which has no exact price in cents.
        DesgloseIva::escribirPreciosNetos(ticket);
        QTest::newRow("desde un ticket") << TipoDocumento::factura << ticket;
        // 18.3333 × 12.75 less 5 % is 222.0621, so price, quantity and discount all take part in
        // the rounding.
        QTest::newRow("presupuesto") << TipoDocumento::presupuesto
                                     << std::vector{lineaDoc("Azulejo", 18.3333, 12.75, 21, 5)};
    }
    // A partial invoice's line measured at 4,35 × 4,795 m²: its quantity prints as 20,858,
    // so no unit price gives its amount from it, and the price prints with the places it
    // has (12,345), never with zeros it does not have (12,3450).
    void precioSinCerosDeMas() {
        // 4.35 × 4.795 is 20.85825. The amount comes from that full quantity: × 12.345 gives
        // 257.4951, printed 257,50. From the printed 20,858 it would be 257.4920, or 257,49, so
        // this line cannot agree with its own figures.
        Documento d = documento(TipoDocumento::factura, "X2025/0002");
        d.lineas = {lineaDoc("Solado", 12.345, 4.35 * 4.795, 21),
                    lineaDoc("Rodapié", 18.75, 3, 21, 10)};
        const auto t = Documento::calcularTotales(d.lineas);
        d.subtotal = t.subtotal;
        d.totalIva = t.totalIva;
        d.total = t.total;
        const QStringList texto =
            textoPdf(qxtest::esperar(DocumentoPdf::generar(d, empresaDocumentoPdf())));
        const std::vector<FilaDocumentoImpresa> filas = filasDocumento(texto);
        // A failed comparison leaves the test here, before the rows are indexed.
        QCOMPARE(filas.size(), size_t(2));
        QCOMPARE(filas[0].precio, QStringLiteral("12,345"));
        QCOMPARE(filas[0].importe, QStringLiteral("257,50"));
        QCOMPARE(filas[1].precio, QStringLiteral("18,75"));
        // 18.75 × 3 less 10 % is exactly 50.625, and the half cent goes up.
        QCOMPARE(filas[1].importe, QStringLiteral("50,63"));
    }
    void lineasQueCuadran() {
        QFETCH(TipoDocumento, tipo);
        QFETCH(std::vector<LineaDocumento>, lineas);
        Documento d = documento(tipo, "X2025/0001");
        d.lineas = lineas;
        // The totals that documento stored belong to its own three lines, so they are computed
        // again for the lines of this row.
        const auto t = Documento::calcularTotales(d.lineas);
        d.subtotal = t.subtotal;
        d.totalIva = t.totalIva;
        d.total = t.total;
        const QStringList texto =
            textoPdf(qxtest::esperar(DocumentoPdf::generar(d, empresaDocumentoPdf())));
        const QString todoTexto = texto.join('\n');
        // Adds in whole cents, read from the printed text, so the sums below are exact and can be
        // compared without a tolerance.
        long long suma = 0;
        int filas = 0;
        for (const FilaDocumentoImpresa &f : filasDocumento(texto)) {
            ++filas;
            QVERIFY2(lineaCuadra(f.cantidad, f.precio, f.importe, f.descuento),
                     qPrintable(f.cantidad + " × " + f.precio + " − " + f.descuento + " = " +
                                f.importe + "\n" + todoTexto));
            suma += unidadesImpresas(f.importe, 2, true);
        }
        // Makes sure every line was recognised as a row; one that was not would otherwise only
        // show as a sum that does not match.
        QVERIFY2(filas == int(lineas.size()), qPrintable(todoTexto));
        // The anchor keeps the search to lines that begin with the word, and value(0) gives an
        // empty text when there is none. Cutting after the first space turns "Subtotal 212,00 €"
        // into "212,00 €".
        const QString subtotal = texto.filter(QRegularExpression("^Subtotal ")).value(0);
        QCOMPARE(suma, unidadesImpresas(subtotal.section(' ', 1), 2, true));
        long long iva = 0;
        // The pattern takes only the VAT rows of the totals, with an optional minus sign and dots
        // for thousands. The amount starts after the second space: "IVA 21% 36,54 €" gives "36,54
        // €".
        for (const QString &l : texto.filter(QRegularExpression("^IVA \\d+% -?[\\d.]*,\\d{2} €$")))
            iva += unidadesImpresas(l.section(' ', 2), 2, true);
        const QString total = texto.filter(QRegularExpression("^TOTAL ")).value(0);
        QCOMPARE(suma + iva, unidadesImpresas(total.section(' ', 1), 2, true));
        // Ties the printed figures to the document's own total. The product is rounded because a
        // double times 100 may fall just off a whole number.
        QCOMPARE(suma + iva, qRound64(d.total * 100));
    }

    void facturaConHuellaLlevaQr() {
        Documento d = documento(TipoDocumento::factura, "F2025/0007");
        // The fingerprint only has to be present for the QR code to appear: its text is not part
        // of the expected link.
        d.verifactu.huella = std::string(64, 'A');
        d.verifactu.csvAeat = "CSV123ABC";
        const QByteArray pdf = qxtest::esperar(DocumentoPdf::generar(d, empresaDocumentoPdf()));
        const QString t = todo(pdf);
        QVERIFY(
            t.contains(QStringLiteral("Factura verificable en la sede electrónica de la AEAT")));
        QVERIFY(t.contains(QStringLiteral("CSV: CSV123ABC")));
        // The issuer's tax id, the number percent-encoded, the local day, the total.
        QCOMPARE(qrDelPdf(pdf),
                 QStringList{QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/"
                                            "ValidarQR?nif=B12345678&numserie=F2025%2F0007&fecha="
                                            "15-03-2025&importe=252.34")});
    }

    // Each row breaks one of the conditions for the code: a fingerprint, a tax id and the invoice
    // type. A proforma does not count as an invoice.
    void sinQr_data() {
        QTest::addColumn<TipoDocumento>("tipo");
        QTest::addColumn<bool>("huella");
        QTest::addColumn<QString>("cif");
        QTest::newRow("factura sin huella") << TipoDocumento::factura << false << "B1";
        QTest::newRow("cif vacio") << TipoDocumento::factura << true << "";
        QTest::newRow("presupuesto con huella") << TipoDocumento::presupuesto << true << "B1";
        QTest::newRow("proforma con huella") << TipoDocumento::proforma << true << "B1";
    }
    void sinQr() {
        QFETCH(TipoDocumento, tipo);
        QFETCH(bool, huella);
        QFETCH(QString, cif);
        Documento d = documento(tipo, "X1");
        if (huella) d.verifactu.huella = "H";
        TenantConfig c = empresaDocumentoPdf();
        c.cif = cif.toStdString();
        // Checks the rule by itself first, and then that the composed PDF follows it. The call to
        // componer gives its result directly, without a task to wait for.
        QVERIFY(!DocumentoPdf::enlaceQr(d, c));
        const QByteArray pdf = DocumentoPdf::componer(d, c, {}, {}).pdf;
        QVERIFY(qrDelPdf(pdf).isEmpty());
        // An empty tax id still prints its line.
        if (cif.isEmpty()) QVERIFY(todo(pdf).contains(QStringLiteral("CIF/NIF:")));
    }

    void sesentaLineasEnVariasPaginas() {
        Documento d = documento(TipoDocumento::factura, "F2025/0100");
        d.lineas.clear();
        // Sixty lines of 10 at 21 % make 600 net and 126 of VAT, hence the total of 726,00
        // searched for below.
        for (int i = 1; i <= 60; ++i)
            d.lineas.push_back(lineaDoc("Artículo " + std::to_string(i), 10, 1, 21));
        const auto suma = Documento::calcularTotales(d.lineas);
        d.subtotal = suma.subtotal;
        d.totalIva = suma.totalIva;
        d.total = suma.total;
        d.metodoCobro = "transferencia";
        // The account goes on a line of its own, written exactly as in the settings, so that it
        // can be removed while the first line stays.
        d.observaciones = std::string("Pago a 30 días.\n") + kCuentas;
        const QByteArray pdf = qxtest::esperar(DocumentoPdf::generar(d, empresaDocumentoPdf()));
        const auto paginas = textoPorPagina(pdf);
        // Only a lower bound is required, because the exact number of pages depends on fonts and
        // spacing. The loop then works with whatever number came out.
        QVERIFY2(paginas.size() >= 2, qPrintable(QString::number(paginas.size())));
        const int n = int(paginas.size());
        for (int p = 0; p < n; ++p) {
            const QString texto = paginas[p].join(QLatin1Char('\n'));
            QVERIFY(texto.contains(QStringLiteral("Pág. %1 / %2").arg(p + 1).arg(n)));
            // The document number has to be on every page, not just the first.
            QVERIFY(texto.contains(QStringLiteral("F2025/0100")));
            // The bank details at the foot of the last page only.
            QCOMPARE(texto.contains(QStringLiteral("Datos bancarios para transferencia")),
                     p == n - 1);
            // The header row of the lines is not repeated.
            QCOMPARE(texto.contains(QStringLiteral("Descripción")), p == 0);
        }
        const QString t = todo(pdf);
        // The space after the number matters: without it "Artículo 1" would also be found in
        // "Artículo 10", and a lost line would go unnoticed.
        for (int i = 1; i <= 60; ++i) QVERIFY(t.contains(QStringLiteral("Artículo %1 ").arg(i)));
        QVERIFY(t.contains(QStringLiteral("TOTAL 726,00 €")));
        // The notes lose the bank details (printed in the footer) but keep the rest.
        QVERIFY(t.contains(QStringLiteral("OBSERVACIONES")));
        QVERIFY(t.contains(QStringLiteral("Pago a 30 días.")));
        // One appearance in the whole document: the footer has it and the notes do not.
        QCOMPARE(t.count(QString::fromLatin1(kCuentas)), 1);
    }

    void logoInalcanzable() {
        TenantConfig c = empresaDocumentoPdf();
        c.logoUrl = "https://logos.example/logo.png";
        LogosRotos logos;
        // A logo that fails to load must not stop the document: generar has to absorb the
        // exception and still print the totals. The source is passed by pointer and has to live
        // until esperar returns.
        const QByteArray pdf = qxtest::esperar(
            DocumentoPdf::generar(documento(TipoDocumento::factura, "F1"), c, &logos));
        QVERIFY(todo(pdf).contains(QStringLiteral("TOTAL 252,34 €")));
    }

    void imprimirComparteOAbreElDialogo() {
        CompartirGrabado compartir;
        DialogGrabado dialogo;
        // No printers are given, which leaves sharing and the dialog. The pointers refer to local
        // objects that outlive both calls.
        DocumentoPdf::Destinos destinos{nullptr, &compartir, &dialogo};
        TenantConfig c = empresaDocumentoPdf();
        c.impresoraDocumentosTipo = "pdf";
        qxtest::esperar(
            DocumentoPdf::imprimir(documento(TipoDocumento::factura, "F2025/0001"), c, destinos));
        // Type "pdf" goes to sharing. The slash of the number becomes "-", since it would separate
        // folders in a file name.
        QCOMPARE(compartir.nombres, QStringList{QStringLiteral("factura_F2025-0001.pdf")});
        QVERIFY(compartir.ultimo.startsWith("%PDF"));
        c.impresoraDocumentosTipo = "termica";
        qxtest::esperar(
            DocumentoPdf::imprimir(documento(TipoDocumento::albaran, "A2025/0012"), c, destinos));
        // The thermal type, with no printers, falls back to the dialog. Comparing the whole list
        // also shows that the earlier call did not open it.
        QCOMPARE(dialogo.abiertos, QStringList{QStringLiteral("albarán_A2025-0012.pdf")});
    }

    void reglas() {
        QCOMPARE(DocumentoPdf::nombreArchivo(documento(TipoDocumento::proforma, "FP2025/0003")),
                 QStringLiteral("factura proforma_FP2025-0003.pdf"));
        // Traces the cleaning of a name: in "../x:y" the two dots end up as one, the slash becomes
        // "-" and the colon "_". The space and the accent of the type are kept.
        QCOMPARE(DocumentoPdf::nombreArchivo(documento(TipoDocumento::informeTecnico, "../x:y")),
                 QStringLiteral("informe técnico_.-x_y.pdf"));
        QCOMPARE(DocumentoPdf::colorTipo(TipoDocumento::proforma), QColor(0x1A916E));
        // The hash is optional and an alpha pair in front is dropped, so the result is opaque.
        QCOMPARE(DocumentoPdf::leerColor(std::string("0891b2")), std::optional(QColor(0x0891B2)));
        QCOMPARE(DocumentoPdf::leerColor(std::string("#1A916E")), std::optional(QColor(0x1A916E)));
        QCOMPARE(DocumentoPdf::leerColor(std::string("#FF1A916E")),
                 std::optional(QColor(0x1A916E)));
        // Three digits are read as a plain number, 0x000FFF, and not doubled into white as in CSS.
        QCOMPARE(DocumentoPdf::leerColor(std::string("#FFF")), std::optional(QColor(0x000FFF)));
        // Text that is not hexadecimal and empty text both give no colour, rather than black.
        QVERIFY(!DocumentoPdf::leerColor(std::string("azul")));
        QVERIFY(!DocumentoPdf::leerColor(std::string("")));
        // The tint keeps about 7 % of each channel's distance from white: 120 goes to 246, 100 to
        // 244 and 200 to 251.
        QCOMPARE(DocumentoPdf::colorClaro(QColor(0x7864C8)).name(), QStringLiteral("#f6f4fb"));
        using L = QStringList;
        // The cut is at the comma before the postal code, and the later comma stays in the second
        // part. With no such comma, or with nothing before it, the address stays whole; blanks
        // alone give no lines.
        QCOMPARE(DocumentoPdf::partirDireccion(std::string("Calle Mayor 1, 28001 Madrid, Madrid")),
                 (L{"Calle Mayor 1", "28001 Madrid, Madrid"}));
        QCOMPARE(DocumentoPdf::partirDireccion(std::string("Calle Mayor 1 28001 Madrid")),
                 (L{"Calle Mayor 1 28001 Madrid"}));
        QCOMPARE(DocumentoPdf::partirDireccion(std::string(", 28001 Madrid")),
                 (L{", 28001 Madrid"}));
        QCOMPARE(DocumentoPdf::partirDireccion(std::string("  ")), L{});
        // Lines with the same rate are added together even when another rate stands between them:
        // 10 and 20 at 21 % give one entry with 6.3 of VAT. Each entry holds the rate first and
        // then its VAT amount.
        const auto desglose = DocumentoPdf::desgloseIva(
            {lineaDoc("a", 10, 1, 21), lineaDoc("b", 10, 1, 10), lineaDoc("c", 20, 1, 21.0)});
        QCOMPARE(desglose.size(), size_t(2));
        QCOMPARE(desglose[0].first, 21.0);
        QCOMPARE(desglose[0].second, 6.3);
        QCOMPARE(desglose[1].first, 10.0);
        // Bank details: by transfer, or with no method when the company takes transfers.
        Documento d = documento(TipoDocumento::factura, "F1");
        TenantConfig c = empresaDocumentoPdf();
        QVERIFY(!DocumentoPdf::llevaDatosBancarios(d, c));  // card
        // The checks from here on change the same document and settings step by step, so their
        // order matters. With no method set, the company's acceptance of transfers decides.
        d.metodoCobro.reset();
        QVERIFY(DocumentoPdf::llevaDatosBancarios(d, c));
        c.aceptar(MedioPago::transferencia, false);
        QVERIFY(!DocumentoPdf::llevaDatosBancarios(d, c));
        // An explicit transfer is enough by itself: the bank details are printed although the
        // company was just set not to accept transfers.
        d.metodoCobro = "transferencia";
        d.observaciones = std::string("  ") + kCuentas + " ";
        QVERIFY(DocumentoPdf::llevaDatosBancarios(d, c));
        // The notes held only the account with blanks around it, so nothing is left once it is
        // removed, not even the blanks.
        QCOMPARE(DocumentoPdf::notas(d, c), QString());
    }
};

// The main made here runs initTestCase first and then the other slots in the order they are
// declared.
QTEST_MAIN(TestDocumentoPdf)
#include "test_documento_pdf.moc"

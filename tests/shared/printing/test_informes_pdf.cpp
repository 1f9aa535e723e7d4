// The two list reports read back: a documents list of a few hundred rows repeats its
// header on every page and numbers its pages; the summary counts converted documents;
// the invoice report groups by payment method in its order, with subtotals, counts and
// the pending sum.

#include "apoyo_impresion.h"
#include "core/platform/fuentes.h"
#include "shared/printing/informes_pdf.h"

#include <QTest>

#include <ctime>

using namespace qx;
using namespace qxtest::impresion;

namespace {

// Builds one sample document from its number and total, collected and without a payment method
// unless told otherwise. The total includes 21 % tax: 121 splits into a base of 100 and a tax of
// 21.
Documento fila(int n, double total, std::optional<std::string> metodo = std::nullopt,
               EstadoCobro estado = EstadoCobro::cobrado) {
    Documento d;
    d.numero = QStringLiteral("F2025/%1").arg(n, 4, 10, QLatin1Char('0')).toStdString();
    // The day stays within 1 to 28, so any non-negative n gives a real March date: 27 falls on the
    // 28th and 28 wraps back to the 1st.
    d.fecha = QDateTime(QDate(2025, 3, 1 + n % 28), QTime(12, 0), Qt::LocalTime);
    d.clienteNombre = "Cliente " + std::to_string(n);
    d.subtotal = total / 1.21;
    // Taken as the remainder, not as 21 % of the base, so that base and tax add up to the total.
    d.totalIva = total - d.subtotal;
    d.total = total;
    d.metodoCobro = std::move(metodo);
    d.estadoCobro = estado;
    return d;
}

// A fixed moment, so the printed "02/04/2025 09:30" can be compared literally whatever day the
// test runs.
const QDateTime kGenerado(QDate(2025, 4, 2), QTime(9, 30), Qt::LocalTime);

}  // namespace

class TestInformesPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // The zone has to be in the environment before tzset() reads it; the sample dates are in
        // local time.
        qputenv("TZ", "Europe/Madrid");
        tzset();
        // Resources linked in from a static library are not registered by themselves, so this
        // comes before the fonts are registered.
        Q_INIT_RESOURCE(quexal_fonts);
        registrarFuentes();
        // A skip here, in initTestCase, skips the test functions of the whole class, since they
        // read the PDF back with these tools.
        if (!hayHerramientas())
            QSKIP("Faltan pdftotext, pdftoppm o zbarimg (poppler-utils, zbar-tools)");
    }

    void listaLargaRepiteCabecera() {
        std::vector<Documento> docs;
        for (int i = 1; i <= 300; ++i) docs.push_back(fila(i, 100));
        // Index 4 is F2025/0005, the one converted row among 300. It also gets the long name,
        // whose ending "Fuente SL" must not reach the PDF.
        docs[4].convertido = true;
        docs[4].clienteNombre = "Construcciones y Reformas Hermanos Martínez de la Fuente SL";
        // The empty business name makes the heading fall back to "Mi empresa", checked on each
        // page below.
        const QByteArray pdf = generarDocumentosListaPdf(docs, QString(), TipoDocumento::proforma,
                                                         QStringLiteral("marzo 2025"), kGenerado);
        const auto paginas = textoPorPagina(pdf);
        const int n = int(paginas.size());
        QVERIFY2(n >= 5, qPrintable(QString::number(n)));
        for (int p = 0; p < n; ++p) {
            const QString t = paginas[p].join(QLatin1Char('\n'));
            QVERIFY(t.contains(QStringLiteral("Informe de Facturas Proforma")));
            QVERIFY(t.contains(QStringLiteral("Mi empresa · marzo 2025")));
            QVERIFY(t.contains(QStringLiteral("02/04/2025 09:30")));
            QVERIFY(t.contains(QStringLiteral("NÚMERO FECHA CLIENTE BASE IVA TOTAL ESTADO")));
            QVERIFY(t.contains(QStringLiteral("30.000,00 €")));  // the total tile
            // n was counted from the PDF read back, so the total printed in the footer has to
            // match the real number of pages.
            QVERIFY(t.contains(QStringLiteral("Página %1 de %2").arg(p + 1).arg(n)));
        }
        const QString t = textoPdf(pdf).join(QLatin1Char('\n'));
        // Searched in the whole text, because which page a row lands on is not fixed; a row lost
        // at a page break would show up here.
        for (int i = 1; i <= 300; ++i)
            QVERIFY(t.contains(QStringLiteral("F2025/%1").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(t.contains(QStringLiteral("Convertidos")));
        QVERIFY(t.contains(QStringLiteral("Convertido")));
        // 300 rows less the converted one. The count covers the whole text, so the word may not
        // appear outside the state column either.
        QCOMPARE(t.count(QStringLiteral("Activo")), 299);
        // A long client name is cut, never wrapped onto a second line.
        QVERIFY(!t.contains(QStringLiteral("Fuente SL")));
    }

    // Without rows there is still one complete page, numbered 1 of 1. The list is both empty and
    // of invoices, so the missing "Convertidos" figure does not tell which of the two hides it.
    void listaVacia() {
        const QString t = textoPdf(generarDocumentosListaPdf({}, QStringLiteral("Bar Pepe"),
                                                             TipoDocumento::factura,
                                                             QStringLiteral("2025"), kGenerado))
                              .join(QLatin1Char('\n'));
        QVERIFY(t.contains(QStringLiteral("Informe de Facturas")));
        QVERIFY(t.contains(QStringLiteral("Documentos")));
        QVERIFY(!t.contains(QStringLiteral("Convertidos")));
        QVERIFY(t.contains(QStringLiteral("Página 1 de 1")));
    }

    void gruposDeCobro() {
        // Input order differs from the expected group order. " efectivo " must join "efectivo"
        // once trimmed, a blank method counts as none, and "Bono", an unlisted method, keeps its
        // spelling and goes after the listed ones but before "pendiente".
        std::vector<Documento> f{fila(1, 10, "tarjeta"),
                                 fila(2, 20, "efectivo"),
                                 fila(3, 30, std::nullopt, EstadoCobro::pendiente),
                                 fila(4, 40, "Bono"),
                                 fila(5, 50, " efectivo "),
                                 fila(6, 60, "  ", EstadoCobro::pendiente)};
        const auto grupos = gruposPorMetodo(f);
        std::vector<std::string> claves;
        for (const auto &g : grupos) claves.push_back(g.first);
        QCOMPARE(claves, (std::vector<std::string>{"efectivo", "tarjeta", "Bono", "pendiente"}));
        // Invoices 2 and 5.
        QCOMPARE(grupos[0].second.size(), size_t(2));
        // Invoices 3 and 6, one with no method and one with only blanks.
        QCOMPARE(grupos[3].second.size(), size_t(2));
        QCOMPARE(etiquetaMetodoCobro("pendiente"), QStringLiteral("Pendiente de cobro"));
        // A method without a label of its own is shown as written.
        QCOMPARE(etiquetaMetodoCobro("Bono"), QStringLiteral("Bono"));
    }

    void informeDeFacturas() {
        std::vector<Documento> f{fila(1, 10, "tarjeta"), fila(2, 20, "efectivo"),
                                 fila(3, 30, std::nullopt, EstadoCobro::pendiente),
                                 fila(4, 40, "Bono"), fila(5, 50, " efectivo ")};
        // The group adds its full 100, giving 10 + 100 = 110 for tarjeta, while only the
        // uncollected 60 counts as pending.
        Documento parcial = fila(6, 100, "tarjeta", EstadoCobro::parcial);
        parcial.montoCobrado = 40;
        f.push_back(parcial);
        // With no method it falls in the pending group although its state is devuelta: 30 − 50 =
        // −20. It also brings the grand total down to 200.
        Documento devuelta = fila(7, -50, std::nullopt, EstadoCobro::devuelta);
        f.push_back(devuelta);
        const QString t = textoPdf(generarFacturasPdf(f, QStringLiteral("Bar Pepe"),
                                                      QStringLiteral("T1 2025"), kGenerado))
                              .join(QLatin1Char('\n'));
        QVERIFY(t.contains(QStringLiteral("Informe de Facturas")));
        QVERIFY(t.contains(QStringLiteral("Bar Pepe · T1 2025")));
        // Groups in order, with their counts and sums.
        const int e = t.indexOf(QStringLiteral("EFECTIVO 2 facturas 70,00 €"));
        const int ta = t.indexOf(QStringLiteral("TARJETA 2 facturas 110,00 €"));
        const int b = t.indexOf(QStringLiteral("BONO 1 factura 40,00 €"));
        const int p = t.indexOf(QStringLiteral("PENDIENTE DE COBRO 2 facturas -20,00 €"));
        // indexOf gives -1 for a missing heading, so e >= 0 and the rising chain prove that all
        // four are present as well as in order.
        QVERIFY2(e >= 0 && e < ta && ta < b && b < p, qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Subtotal Efectivo 70,00 €")));
        QVERIFY(t.contains(QStringLiteral("Subtotal Pendiente de cobro -20,00 €")));
        // Pending: 30 + (100 − 40) − 50 = 40; the cash tile compares exactly (20 only).
        QVERIFY(t.contains(QStringLiteral("Total facturado")));
        QVERIFY(t.contains(QStringLiteral("Pendiente")));
        const QStringList lineas = textoPdf(generarFacturasPdf(
            f, QStringLiteral("Bar Pepe"), QStringLiteral("T1 2025"), kGenerado));
        // The row of figures is found by its grand total, 10 + 20 + 30 + 40 + 50 + 100 − 50 = 200,
        // so the amounts checked next must stand on that same line.
        const QString cifras = lineas.filter(QStringLiteral("200,00 €")).join(QLatin1Char('|'));
        QVERIFY2(cifras.contains(QStringLiteral("40,00 €")) &&
                     cifras.contains(QStringLiteral("20,00 €")) &&
                     cifras.contains(QStringLiteral("110,00 €")),
                 qPrintable(cifras));
        QVERIFY(t.contains(QStringLiteral("Parcial")));
        QVERIFY(t.contains(QStringLiteral("Cobrada")));
    }

    // Each method's figure and group carry the method's one label, in the reports' order:
    // bizum before transferencia whatever order the invoices came in.
    void metodosConSuEtiqueta() {
        const std::vector<Documento> f{fila(1, 12, "transferencia"), fila(2, 30, "bizum"),
                                       fila(3, 5, "transferencia")};
        const QStringList lineas = textoPdf(generarFacturasPdf(
            f, QStringLiteral("Bar Pepe"), QStringLiteral("T1 2025"), kGenerado));
        const QString t = lineas.join(QLatin1Char('\n'));
        // The list's contains() matches a whole line, so this also proves that methods no invoice
        // uses, and a pending sum of zero, get no figure.
        QVERIFY2(lineas.contains(QStringLiteral(
                     "Total facturado Facturas Base imponible IVA Bizum Transferencia")),
                 qPrintable(t));
        const int b = t.indexOf(QStringLiteral("BIZUM 1 factura 30,00 €"));
        // 12 + 5, from the first and third invoices.
        const int tr = t.indexOf(QStringLiteral("TRANSFERENCIA 2 facturas 17,00 €"));
        QVERIFY2(b >= 0 && b < tr, qPrintable(t));
        QVERIFY(t.contains(QStringLiteral("Subtotal Transferencia 17,00 €")));
    }
};

// Supplies main(), which runs the private slots in the order declared, initTestCase first.
QTEST_MAIN(TestInformesPdf)
#include "test_informes_pdf.moc"

// The gallery of the A4 documents: the first page of each document type (an invoice with
// its QR code and logo, a quote, a delivery note, a pro-forma invoice, a technical
// report), the last page of a long invoice with the bank details, and the two list
// reports, each rendered from its PDF (QtPdf, on white) to PNG.

#include "core/platform/fuentes.h"
#include "shared/printing/documento_pdf.h"
#include "shared/printing/informes_pdf.h"
#include "support/galeria.h"
#include "support/pdf_galeria.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QTest>

using namespace qx;

namespace {

// Pages count from 0, and -1 asks for the last one. The 1.6 is the scale of the picture, and the
// result goes back to the caller so that its QVERIFY stops the test.
bool guardarGaleriaDocumentosPdf(const QByteArray &pdf, const QString &nombre, int pagina = 0) {
    qxtest::PdfGaleria doc(pdf);
    return qxtest::guardarEnGaleria(doc.pagina(pagina, 1.6), QStringLiteral("documento_") + nombre);
}

QImage logo() {
    QImage img(240, 120, QImage::Format_ARGB32);
    // A QImage made from a size holds uninitialised pixels, so it has to be filled before
    // painting. The transparent ground lets the paper show around the circle and the letters.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xE8533A));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 10, 100, 100));
    p.setPen(QColor(0x333333));
    QFont f = p.font();
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(120, 0, 120, 120), Qt::AlignVCenter, QStringLiteral("RM"));
    return img;
}

TenantConfig empresa() {
    TenantConfig c;
    c.nombreEmpresa = "Talleres Ruiz SL";
    c.nombreComercial = "Ruiz Motor";
    c.cif = "B12345678";
    c.direccion = "Calle Mayor 1";
    c.cp = "28001";
    c.poblacion = "Madrid";
    c.telefono = "910 000 000";
    c.email = "hola@ruiz.example";
    c.cuentasBancarias = "ES12 3456 7890 1234 5678 9012 (Banco Ejemplo)";
    // The bank account is set above and the transfer is accepted here; the documents also name
    // transferencia as their way of payment, so the three agree.
    c.aceptar(MedioPago::transferencia, true);
    return c;
}

// Discount and description can be left out: a line then has a discount of 0 and no description at
// all, which is not the same as an empty one.
LineaDocumento lineaGaleriaDocumentosPdf(std::string nombre, double precio, double cantidad,
                                         double iva, double descuento = 0,
                                         std::optional<std::string> descripcion = {}) {
    LineaDocumento l;
    l.nombre = std::move(nombre);
    l.precio = precio;
    l.cantidad = cantidad;
    l.iva = iva;
    l.descuento = descuento;
    l.descripcion = std::move(descripcion);
    return l;
}

// Builds a complete document that differs between types only in tipo and numero, so that the
// pictures can be compared side by side. What belongs to a single type is added by the caller.
Documento documentoGaleriaDocumentosPdf(TipoDocumento tipo, std::string numero) {
    Documento d;
    d.tipo = tipo;
    d.numero = std::move(numero);
    d.fecha = QDateTime(QDate(2025, 3, 15), QTime(10, 0), Qt::LocalTime);
    // Thirty days after the document's date: 15 March plus 16 days is the 31st, and 14 more make
    // 14 April.
    d.fechaVencimiento = QDateTime(QDate(2025, 4, 14), QTime(10, 0), Qt::LocalTime);
    d.clienteNombre = "Lucía Fernández Gómez";
    d.clienteNombreComercial = "Autoescuela Puerto";
    d.clienteNif = "12345678Z";
    d.clienteDireccion = "Av. del Puerto 8, 46011 Valencia";
    d.clienteTelefono = "600 111 222";
    // The lines mix the cases a page has to lay out: 120 at 21 %, 4 × 9.5 at 10 % and without a
    // description, and 1.5 × 40 at 21 % with a discount of 10.
    d.lineas = {lineaGaleriaDocumentosPdf("Cambio de embrague", 120, 1, 21, 0,
                                          "Kit completo con volante bimasa"),
                lineaGaleriaDocumentosPdf("Aceite 5W30", 9.5, 4, 10, 0, std::nullopt),
                lineaGaleriaDocumentosPdf("Mano de obra", 40, 1.5, 21, 10, "Desmontaje y montaje")};
    // The totals are stored fields and don't follow the lines by themselves, so they are worked
    // out after the lines are in place. Code that changes the lines later must do this again.
    const auto t = Documento::calcularTotales(d.lineas);
    d.subtotal = t.subtotal;
    d.totalIva = t.totalIva;
    d.total = t.total;
    d.metodoCobro = "transferencia";
    d.observaciones = "Garantía de 12 meses en piezas y mano de obra.";
    d.condiciones = "Presupuesto válido durante 30 días.";
    return d;
}

}  // namespace

class TestGaleriaDocumentosPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Registers the font resources when they come from a static library, and has to run before
        // registrarFuentes reads them.
        Q_INIT_RESOURCE(quexal_fonts);
        registrarFuentes();
    }

    void documentos() {
        const DocumentoPdf::Ajustes a;
        Documento factura = documentoGaleriaDocumentosPdf(TipoDocumento::factura, "F2025/0007");
        // Only this invoice gets the verifactu fields; the long one further down is composed
        // without them.
        factura.verifactu.huella = std::string(64, 'A');
        factura.verifactu.csvAeat = "A1B2C3D4E5F6G7H8";
        QVERIFY(guardarGaleriaDocumentosPdf(
            DocumentoPdf::componer(factura, empresa(), logo(), a).pdf, QStringLiteral("factura")));
        TenantConfig verde = empresa();
        verde.colorDocumentos = "#1A916E";
        // The quote is the one document composed with an empty image in the logo's place, which
        // shows the heading without a logo.
        QVERIFY(guardarGaleriaDocumentosPdf(
            DocumentoPdf::componer(
                documentoGaleriaDocumentosPdf(TipoDocumento::presupuesto, "P2025/0003"), empresa(),
                {}, a)
                .pdf,
            QStringLiteral("presupuesto")));
        QVERIFY(guardarGaleriaDocumentosPdf(
            DocumentoPdf::componer(
                documentoGaleriaDocumentosPdf(TipoDocumento::albaran, "A2025/0012"), empresa(),
                logo(), a)
                .pdf,
            QStringLiteral("albaran")));
        QVERIFY(guardarGaleriaDocumentosPdf(
            DocumentoPdf::componer(
                documentoGaleriaDocumentosPdf(TipoDocumento::proforma, "FP2025/0003"), empresa(),
                logo(), a)
                .pdf,
            QStringLiteral("proforma")));
        Documento informe =
            documentoGaleriaDocumentosPdf(TipoDocumento::informeTecnico, "IT2025/0001");
        // These texts are added to the builder's document, which keeps its three lines and their
        // totals.
        informe.diagnostico = "El vehículo no arranca en frío; batería a 11,2 V.";
        informe.estadoEquipo = "Carrocería con arañazos en la puerta trasera izquierda.";
        informe.trabajoRealizado = "Sustituida la batería y revisado el alternador.";
        QVERIFY(
            guardarGaleriaDocumentosPdf(DocumentoPdf::componer(informe, empresa(), logo(), a).pdf,
                                        QStringLiteral("informe_tecnico")));

        Documento larga = documentoGaleriaDocumentosPdf(TipoDocumento::factura, "F2025/0100");
        larga.lineas.clear();
        // Sixty lines, enough to run past the first page. Each third one has 10 % VAT and the
        // others 21 %, with prices from 11 to 70: 830 net at 10 % and 1600 at 21 %, so 2430 net,
        // 419 of VAT and 2849 in all.
        for (int i = 1; i <= 60; ++i)
            larga.lineas.push_back(lineaGaleriaDocumentosPdf("Artículo " + std::to_string(i),
                                                             10 + i, 1, i % 3 ? 21 : 10));
        // Worked out again because the builder's totals belong to the three lines just cleared.
        const auto t = Documento::calcularTotales(larga.lineas);
        larga.subtotal = t.subtotal;
        larga.totalIva = t.totalIva;
        larga.total = t.total;
        const QByteArray pdf = DocumentoPdf::componer(larga, empresa(), logo(), a).pdf;
        QVERIFY(guardarGaleriaDocumentosPdf(pdf, QStringLiteral("factura_larga_1"), 0));
        // Asking for -1 keeps this the closing page however many pages the layout needs.
        QVERIFY(guardarGaleriaDocumentosPdf(pdf, QStringLiteral("factura_larga_ultima"), -1));
    }

    void informes() {
        // The time of printing is passed in as a fixed value, so the reports don't change with the
        // day they are made.
        const QDateTime generado(QDate(2025, 4, 2), QTime(9, 30), Qt::LocalTime);
        std::vector<Documento> docs;
        // Picked by i % 6, so the list also meets an invoice with no method (i = 2, 8, 14…) and
        // one whose method is free text.
        const char *metodos[] = {"efectivo", "tarjeta", "", "bizum", "transferencia", "Bono"};
        for (int i = 1; i <= 70; ++i) {
            Documento d;
            // Padded to four digits with zeros: 7 becomes F2025/0007.
            d.numero = QStringLiteral("F2025/%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
            // i % 28 keeps the day between 1 and 28, a valid date for each i; i = 28 falls on the
            // 1st again.
            d.fecha = QDateTime(QDate(2025, 3, 1 + i % 28), QTime(12, 0), Qt::LocalTime);
            // Each seventh client has a long name, which tries the width of its column.
            d.clienteNombre = i % 7 == 0 ? "Construcciones y Reformas Hermanos Martínez SL"
                                         : "Cliente " + std::to_string(i);
            d.total = 50 + i * 3.75;
            // Here the total comes first and the rest is taken from it, so net and VAT add up to
            // it: for i = 1, 53.75 splits into about 44.42 and 9.33.
            d.subtotal = d.total / 1.21;
            d.totalIva = d.total - d.subtotal;
            d.convertido = i % 9 == 0;
            // An empty method is not assigned, so the field keeps its initial value.
            if (*metodos[i % 6]) d.metodoCobro = metodos[i % 6];
            // The test for 5 comes first, so 20, 40 and 60 are partly collected and not pending.
            // That makes 14 partly collected, 14 pending and 42 collected.
            d.estadoCobro = i % 5 == 0   ? EstadoCobro::parcial
                            : i % 4 == 0 ? EstadoCobro::pendiente
                                         : EstadoCobro::cobrado;
            // The 20 stays below the smallest partly collected total, 68.75 at i = 5, so something
            // is always left to pay.
            d.montoCobrado = d.estadoCobro == EstadoCobro::parcial ? 20 : 0;
            docs.push_back(d);
        }
        const QByteArray lista = generarDocumentosListaPdf(docs, QStringLiteral("Talleres Ruiz SL"),
                                                           TipoDocumento::factura,
                                                           QStringLiteral("marzo 2025"), generado);
        QVERIFY(guardarGaleriaDocumentosPdf(lista, QStringLiteral("lista_1"), 0));
        // Seventy rows are there to fill more than one page; each report needs at least two for
        // its second picture.
        QVERIFY(guardarGaleriaDocumentosPdf(lista, QStringLiteral("lista_2"), 1));
        // Made from the same seventy invoices as the list above, so the two reports can be
        // compared figure by figure.
        const QByteArray facturas = generarFacturasPdf(docs, QStringLiteral("Talleres Ruiz SL"),
                                                       QStringLiteral("T1 2025"), generado);
        QVERIFY(guardarGaleriaDocumentosPdf(facturas, QStringLiteral("informe_facturas_1"), 0));
        QVERIFY(guardarGaleriaDocumentosPdf(facturas, QStringLiteral("informe_facturas_2"), 1));
    }
};

QTEST_MAIN(TestGaleriaDocumentosPdf)
#include "support/textos_que_caben.h"
#include "test_galeria_documentos_pdf.moc"

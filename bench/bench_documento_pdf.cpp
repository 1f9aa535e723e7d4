// Laying out and writing a 60-line invoice with DocumentoPdf (header band, parties,
// lines table, totals, QR block, footers over the pages it takes), against a bare
// QPdfWriter painting the same texts with the same fonts at fixed places on as many A4
// pages. Prints both times and their ratio (goal: at most 1.5).

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "shared/printing/documento_pdf.h"
#include "shared/printing/qx_pdf_fonts.h"
#include "shared/printing/ticket_printer.h"
#include "soporte_bench.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace qx;

namespace {

// The invoice of round `ronda`: its own number, client and line texts and amounts, so
// no text width comes from a cache filled by an earlier round, on either side.
Documento factura(int ronda) {
    // Round numbers feed the number, the client, the line names and the prices. With `ronda` from
    // 0 to 60 the invoice number runs from F2025/1000 to F2025/1060, so its length stays the same
    // while its text changes.
    Documento d;
    d.tipo = TipoDocumento::factura;
    d.numero = "F2025/" + std::to_string(1000 + ronda);
    // aMano() draws this date as a fixed text, "Fecha: 15/03/2025", so the two have to change
    // together.
    d.fecha = QDateTime(QDate(2025, 3, 15), QTime(10, 0), Qt::LocalTime);
    d.clienteNombre = "Lucía Fernández Gómez " + std::to_string(ronda);
    d.clienteNif = "12345678Z";
    d.clienteDireccion = "Av. del Puerto 8, 46011 Valencia";
    for (int i = 1; i <= 60; ++i) {
        LineaDocumento l;
        l.nombre = "Artículo " + std::to_string(i) + " de la ronda " + std::to_string(ronda);
        l.precio = 1.25 + i * 0.5 + ronda * 0.01;
        l.cantidad = 1 + i % 3;
        l.iva = i % 3 ? 21 : 10;
        d.lineas.push_back(l);
    }
    // Totals are taken from the finished lines, so this has to come after the loop.
    const auto t = Documento::calcularTotales(d.lineas);
    d.subtotal = t.subtotal;
    d.totalIva = t.totalIva;
    d.total = t.total;
    // aMano() tests only that this is set before it draws the QR block; the characters themselves
    // are not drawn there.
    d.verifactu.huella = std::string(64, 'A');
    d.metodoCobro = "tarjeta";
    return d;
}

// The tax number and address are repeated as fixed texts in aMano(), which reads only the company
// name from here. A change to them belongs in both places.
TenantConfig empresa() {
    TenantConfig c;
    c.nombreEmpresa = "Talleres Ruiz SL";
    c.cif = "B12345678";
    c.direccion = "Calle Mayor 1";
    c.cp = "28001";
    c.poblacion = "Madrid";
    return c;
}

// The same texts at fixed places: header, parties, one line per row, totals, footers.
QByteArray aMano(const Documento &d, const TenantConfig &c, const QxPdfFonts &f, int paginas) {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    // At 72 dots per inch one painter unit is one point, so the fixed coordinates below are points
    // on a page of about 595 by 842. With no margins, the origin is the corner of the sheet. Size
    // and margins are set before the painter opens the first page.
    w.setResolution(72);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF());
    QPainter p(&w);
    const QFont normal = f.normal(9).fuente, negrita = f.negrita(9).fuente;
    double y = 60;
    int pagina = 1;
    // Captures by reference, so it prints the value `pagina` has when called. It also leaves the
    // 7-point font set, so whatever is drawn next must choose its own. `paginas` serves only as
    // the total shown here; the page breaks depend on `y`.
    auto pie = [&] {
        p.setFont(f.normal(7).fuente);
        p.drawText(QPointF(32, 820), QString::fromStdString(d.numero));
        p.drawText(QPointF(520, 820), QStringLiteral("Pág. %1 / %2").arg(pagina).arg(paginas));
    };
    const QFont pequena = f.normal(8).fuente;
    p.setFont(f.negrita(22).fuente);
    p.drawText(QPointF(400, y), QStringLiteral("FACTURA"));
    p.setFont(negrita);
    p.drawText(QPointF(420, y + 25), QString::fromStdString(d.numero));
    p.setFont(pequena);
    p.drawText(QPointF(440, y + 45), QStringLiteral("Fecha: 15/03/2025"));
    y += 80;
    p.setFont(f.negrita(7).fuente);
    p.drawText(QPointF(40, y), QStringLiteral("EMISOR"));
    p.drawText(QPointF(310, y), QStringLiteral("DESTINATARIO"));
    y += 14;
    p.setFont(f.negrita(11).fuente);
    p.drawText(QPointF(40, y), QString::fromStdString(c.nombreEmpresa));
    p.drawText(QPointF(310, y), QString::fromStdString(d.clienteNombre));
    p.setFont(pequena);
    const QString emisor[] = {QStringLiteral("CIF/NIF: B12345678"), QStringLiteral("Calle Mayor 1"),
                              QStringLiteral("28001, Madrid")};
    const QString cliente[] = {QStringLiteral("NIF/CIF: 12345678Z"),
                               QStringLiteral("Av. del Puerto 8"),
                               QStringLiteral("46011 Valencia")};
    for (int i = 0; i < 3; ++i) {
        p.drawText(QPointF(40, y + 12 * (i + 1)), emisor[i]);
        p.drawText(QPointF(310, y + 12 * (i + 1)), cliente[i]);
    }
    y += 100;
    // The band runs from 14 above the heading baseline to 8 below it: with y at 254, from 240 to
    // 262. It ends at x = 563, leaving 32 points on the right as on the left. QColor ignores the
    // alpha of a plain RGB number, so the fill is opaque.
    p.fillRect(QRectF(32, y - 14, 531, 22), QColor(0x7864C8));
    p.setFont(f.negrita(8).fuente);
    const QString cabecera[] = {QStringLiteral("Descripción"), QStringLiteral("Cant."),
                                QStringLiteral("P. Unit."),    QStringLiteral("Dto%"),
                                QStringLiteral("IVA%"),        QStringLiteral("Total")};
    const double xs[] = {40, 300, 360, 400, 430, 520};
    for (int i = 0; i < 6; ++i) p.drawText(QPointF(xs[i], y), cabecera[i]);
    y += 26;
    for (const auto &l : d.lineas) {
        // The first row sits at y = 280 and rows are 26 apart, so page one holds 20 (the last at
        // 774) and a following page, starting at 40, up to 29 (the last at 768). Sixty rows
        // therefore split 20, 29 and 11. The limit of 780 keeps rows clear of the footer at 820.
        if (y > 780) {
            // The footer goes first, while the painter is still on the old page and `pagina` still
            // holds its number.
            pie();
            w.newPage();
            ++pagina;
            y = 40;
        }
        p.setFont(negrita);
        p.drawText(QPointF(40, y), QString::fromStdString(l.nombre));
        p.drawText(QPointF(520, y), formatearNumero(l.total()));
        p.setFont(normal);
        p.drawText(QPointF(300, y), TicketPrinter::cantidad(l.cantidad));
        p.drawText(QPointF(360, y), formatearNumero(l.precio));
        p.drawText(QPointF(400, y), QStringLiteral("-"));
        p.drawText(QPointF(430, y), QStringLiteral("21%"));
        p.fillRect(QRectF(32, y + 10, 531, 0.3), QColor(0xEEEEEE));
        y += 26;
    }
    // After the 11 rows of the third page y is 326, so the totals end at 416, above the QR block
    // fixed at 600.
    p.setFont(normal);
    p.drawText(QPointF(320, y + 20), QStringLiteral("Subtotal"));
    p.drawText(QPointF(500, y + 20), formatearEuros(d.subtotal));
    p.drawText(QPointF(320, y + 34), QStringLiteral("IVA 21%"));
    p.drawText(QPointF(500, y + 34), formatearEuros(d.totalIva));
    p.drawText(QPointF(320, y + 48), QStringLiteral("IVA 10%"));
    p.drawText(QPointF(500, y + 48), formatearEuros(d.totalIva));
    p.fillRect(QRectF(303, y + 56, 260, 34), QColor(0x7864C8));
    p.setFont(f.negrita(14).fuente);
    p.drawText(QPointF(450, y + 78), formatearEuros(d.total));
    // The QR code as a one-bit image, and its legend.
    if (d.verifactu.huella) {
        const auto modulos = impresion::modulosQr(
            QByteArray("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR?nif="
                       "B12345678&numserie=F2025%2F0100&fecha=15-03-2025&importe=1234.56"),
            impresion::CorreccionQr::L);
        const int n = int(modulos.size());
        QImage img(n, n, QImage::Format_Mono);
        img.setColor(0, qRgb(255, 255, 255));
        img.setColor(1, qRgb(0, 0, 0));
        // A new QImage has undefined pixels, so all are set to index 0, white, and the loop marks
        // only the dark modules.
        img.fill(0);
        // `r` is the row and `k` the column, so setPixel takes them swapped, as x and y. In a
        // one-bit image its last argument is a colour table index, here 1 for black.
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k)
                if (modulos[size_t(r)][size_t(k)]) img.setPixel(k, r, 1);
        // One pixel per module, scaled by the painter to a square of 90 points whatever the size
        // of the code.
        p.drawImage(QRectF(32, 600, 90, 90), img);
        p.setFont(f.negrita(8).fuente);
        p.drawText(
            QPointF(140, 610),
            QStringLiteral("Factura verificable en la sede electrónica de la AEAT - VERI*FACTU"));
        p.setFont(f.normal(7).fuente);
        p.drawText(QPointF(140, 622), QStringLiteral("Escanea el código QR o accede a "
                                                     "https://sede.agenciatributaria.gob.es para "
                                                     "verificar la autenticidad de esta factura."));
    }
    pie();
    // Ending the painter completes the PDF in the buffer; it must happen before `bytes` is
    // returned.
    p.end();
    return bytes;
}

}  // namespace

int main(int argc, char **argv) {
    qxbench::comoElPrograma();
    QGuiApplication app(argc, argv);
    // Qt needs this explicit call when resources are linked from a static library, and it has to
    // precede any use of them.
    Q_INIT_RESOURCE(quexal_fonts);
    registrarFuentes();
    // Round 0 serves the page count and the warm-up only; the timed rounds use 1 to 60, whose
    // texts have not been laid out before.
    const Documento d = factura(0);
    const TenantConfig c = empresa();
    const QxPdfFonts f = QxPdfFonts::load();
    const DocumentoPdf::Ajustes ajustes;
    // The page count comes from the real layout and is reused for every round, so finding it adds
    // nothing to the hand-painted time.
    const int paginas = DocumentoPdf::componer(d, c, {}, ajustes).modelo->paginas();
    // Warm-up: font files opened, glyph caches filled, for both alike.
    DocumentoPdf::componer(d, c, {}, ajustes);
    aMano(d, c, f, paginas);
    std::vector<double> tMotor, tMano;
    for (int i = 0; i < 60; ++i) {
        // Built outside both timed calls, and shared by them, so each pair of samples measures the
        // same invoice.
        const Documento di = factura(i + 1);
        tMotor.push_back(qxbench::ms([&] { DocumentoPdf::componer(di, c, {}, ajustes); }));
        tMano.push_back(qxbench::ms([&] { aMano(di, c, f, paginas); }));
    }
    qxbench::informarPdf("factura de 60 líneas (maquetar y escribir el PDF)", tMotor, tMano);
    return 0;
}

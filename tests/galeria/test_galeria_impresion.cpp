// The gallery of the printouts: on the roll a receipt with the company logo, a long
// receipt, a rectifying receipt, a gift ticket and the till's closing (Z); on A4 the
// first and last page of the ticket and closing reports. Each is rendered from its PDF
// (QtPdf, on white) to a PNG under the build folder's galeria/.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/cierre_printer.h"
#include "shared/printing/informes_caja.h"
#include "shared/printing/ticket_printer.h"
#include "support/galeria.h"
#include "support/pdf_galeria.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include "core/util/fechas.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

using qxtest::esperar;
using qxtest::impresion::linea;

namespace {

// An empty `logo` leaves the company without a logo address, which is how the long receipt is
// printed.
qx::TenantConfig empresaGaleriaImpresion(const QString &logo) {
    qx::TenantConfig c = qxtest::impresion::barLaPlaza();
    c.logoUrl = logo.toStdString();
    c.mensajeTicket = "¡Gracias! Vuelve pronto";
    return c;
}

// The figures agree with each other: 1.5 × 3 + 7.85 × 1 = 12.35, and 20 handed over leaves 7.65 in
// change. Tests that alter the lines must also set the total, because nothing here recalculates
// it.
qx::Ticket venta() {
    qx::Ticket t;
    t.numero = "T2025/0007";
    t.fechaHora = QDateTime(QDate(2025, 3, 5), QTime(9, 41));
    auto cafe = linea("Café con leche", 1.5, 3, 10);
    cafe.observacion = "Sin azúcar";
    cafe.opciones = {"Avena", "Grande"};
    t.lineas = {cafe, linea("Tostada con tomate y jamón ibérico de bellota", 7.85, 1, 21)};
    t.total = 12.35;
    t.efectivoEntregado = 20;
    t.cambio = 7.65;
    t.operadorNombre = "Ana";
    t.verifactu.huella = "ABCDEF";
    return t;
}

// Page `indice` of `pdf` (negative: from the end); a roll printout must be one page.
bool guardarGaleriaImpresion(const QByteArray &pdf, const QString &nombre, int indice = 0,
                             double escala = 4) {
    qxtest::PdfGaleria doc(pdf);
    // The scale also tells the kinds of printout apart: 4 means a roll, which must fit on one
    // page, while the A4 reports pass 1.5 and skip this check. A roll saved at another scale would
    // skip it too.
    if (escala == 4 && doc.paginas() != 1) return false;  // 4: about 288 dpi
    return qxtest::guardarEnGaleria(doc.pagina(indice, escala),
                                    QStringLiteral("impresion_") + nombre);
}

}  // namespace

// The logo and the receipt printer are made once and shared by the tests, which only read them.
// Each test builds its own ticket or closing, so their order doesn't matter. The temporary folder
// holding the logo is a member, so it lasts as long as the printer needs to read from it.
class TestGaleriaImpresion : public QObject {
    Q_OBJECT

    QTemporaryDir almacen_;
    QString logo_;
    std::shared_ptr<qx::TicketPrinter> impresora_;

private Q_SLOTS:
    void initTestCase() {
        // A logo in a local storage folder, as the embedded backend keeps it.
        QDir(almacen_.path()).mkpath(QStringLiteral("logos"));
        QImage logo(240, 120, QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels, so it has to be cleared before drawing; the
        // transparent ground lets the paper show around the shapes.
        logo.fill(Qt::transparent);
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1E, 0x88, 0xE5));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 10, 100, 100));
        p.setBrush(QColor(0xF4, 0x51, 0x1E));
        p.drawRoundedRect(QRect(120, 30, 110, 60), 14, 14);
        // The painter must finish with the image before it is saved.
        p.end();
        const QString archivo = QDir(almacen_.path()).filePath(QStringLiteral("logos/logo.png"));
        QVERIFY(logo.save(archivo));
        // Kept as a file URL that points inside the same folder given to the logo store below.
        logo_ = QUrl::fromLocalFile(archivo).toString();
        qx::TicketPrinter::Entorno e;
        e.logos = qx::LogosAlmacen::locales(QDir(almacen_.path()), {});
        e.ajustes.webPie = QStringLiteral("quexal.example");
        impresora_ = std::make_shared<qx::TicketPrinter>(e);
    }

    void recibo() {
        QVERIFY(guardarGaleriaImpresion(
            esperar(impresora_->generarPdfBytes(venta(), empresaGaleriaImpresion(logo_))),
            "recibo"));
    }

    // Adds 38 lines whose quantities cycle through 1, 2 and 3, which makes 75 units at 2.2, or
    // 165. With the 12.35 of the base sale the recalculated total is 177.35. It must still come
    // out as a single long page.
    void reciboLargo() {
        qx::Ticket t = venta();
        t.metodoPago = "tarjeta";
        for (int i = 0; i < 38; ++i)
            t.lineas.push_back(linea("Caña " + std::to_string(i + 1), 2.2, 1 + i % 3, 21));
        t.total = 0;
        for (const auto &l : t.lineas) t.total += l.precio * l.cantidad;
        QVERIFY(guardarGaleriaImpresion(
            esperar(impresora_->generarPdfBytes(t, empresaGaleriaImpresion({}))), "recibo_largo"));
    }

    void reciboRectificativo() {
        qx::Ticket t = venta();
        t.numero = "R2025/0001";
        t.verifactu.esRectificativa = true;
        // The sign is turned on the unit prices while the quantities stay positive, so -4.5 - 7.85
        // gives the total of -12.35 set below.
        for (auto &l : t.lineas) l.precio = -l.precio;
        t.total = -12.35;
        QVERIFY(guardarGaleriaImpresion(
            esperar(impresora_->generarPdfBytes(t, empresaGaleriaImpresion(logo_))),
            "recibo_rectificativo"));
    }

    // The generator is given only lines and company, with no ticket, total or payment. The two
    // lines try options, a note and a quantity of 0.5.
    void ticketRegalo() {
        auto camiseta = linea("Camiseta", 20, 2);
        camiseta.opciones = {"Talla M", "Azul"};
        auto cinta = linea("Cinta de regalo", 3, 0.5);
        cinta.observacion = "Roja";
        QVERIFY(guardarGaleriaImpresion(esperar(impresora_->generarPdfBytesRegalo(
                                            {camiseta, cinta}, empresaGaleriaImpresion(logo_))),
                                        "regalo"));
    }

    void cierreZ() {
        // Set before the UTC times are turned into local ones. In January Madrid is an hour ahead,
        // so 07:00Z and 21:15Z stand for 08:00 and 22:15. The variable stays set for the rest of
        // the process.
        qputenv("TZ", "Europe/Madrid");
        qx::CierreCaja c;
        c.abiertaEn = *qx::leerFechaIso("2025-01-31T07:00:00Z");
        c.cerradaEn = *qx::leerFechaIso("2025-01-31T21:15:00Z");
        c.efectivoInicial = 100;
        c.totalVentas = 1234.5;
        c.numTickets = 42;
        c.operadorNombre = "Ana María";
        c.cierreNombre = "Luis";
        c.tipoCierre = "dia";
        // The amounts add up to the sales, 84.5 + 700 + 450 = 1234.5, and the counts to the
        // tickets, 20 + 18 + 3 + 1 = 42. The two lists differ in order, and "vale" has a count but
        // no amount, so the printout must match them by name.
        c.totalesPorMetodo = {{"bizum", 84.5}, {"tarjeta", 700}, {"efectivo", 450}};
        c.ticketsPorMetodo = {{"efectivo", 20}, {"tarjeta", 18}, {"bizum", 3}, {"vale", 1}};
        qx::CierrePrinterRollo z({nullptr, qx::LogosAlmacen::locales(QDir(almacen_.path()), {}),
                                  QStringLiteral("quexal.example")});
        QVERIFY(guardarGaleriaImpresion(esperar(z.generar(c, empresaGaleriaImpresion(logo_))).pdf,
                                        "cierre_z"));
    }

    void informesA4() {
        qputenv("TZ", "Europe/Madrid");
        // Fixes the current time seen through the installed clock, so a report that prints its
        // date of issue looks the same on each run.
        qxtest::RelojInstalado reloj(*qx::leerFechaIso("2025-04-01T08:30:00Z"));
        std::vector<qx::Ticket> tickets;
        const char *metodos[] = {"efectivo", "tarjeta", "tarjeta", "bizum", "efectivo", ""};
        for (int i = 1; i <= 140; ++i) {
            qx::Ticket t = venta();
            t.numero = QStringLiteral("T2025/%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
            // Tickets are 4000 seconds apart: the first falls on 1 March at 10:06:40 and the last,
            // number 140, on 7 March at 20:33:20, so the list covers several days.
            t.fechaHora = QDateTime(QDate(2025, 3, 1), QTime(9, 0)).addSecs(i * 4000);
            // The remainder picks the method, so number 6 is cash again and numbers 5, 11, 17 and
            // so on have an empty one.
            t.metodoPago = metodos[i % 6];
            // Every seventeenth ticket is negative. The others run from 3.2 to 20.4; number 1
            // gives 3.2 + 2.15 = 5.35.
            t.total = i % 17 == 0 ? -7.5 : 3.2 + (i % 9) * 2.15;
            if (i % 23 == 0) t.estado = qx::EstadoTicket::rectificado;
            tickets.push_back(t);
        }
        const QByteArray tpdf = qx::generarTicketsPdf(QStringLiteral("Bar La Plaza"), tickets,
                                                      QStringLiteral("Marzo 2025"));
        QVERIFY(guardarGaleriaImpresion(tpdf, "informe_tickets_primera", 0, 1.5));
        QVERIFY(guardarGaleriaImpresion(tpdf, "informe_tickets_ultima", -1, 1.5));
        std::vector<qx::CierreCaja> cierres;
        for (int i = 0; i < 70; ++i) {
            qx::CierreCaja c;
            c.abiertaEn = QDateTime(QDate(2025, 1, 1), QTime(8, 0)).addDays(i);
            // Closings 5, 16, 27, 38, 49 and 60 have no closing time, to show a till still open.
            // The others last eight hours plus five minutes for each index, so number 2 lasts 8 h
            // 10 min.
            if (i % 11 != 5) c.cerradaEn = c.abiertaEn->addSecs(8 * 3600 + i * 300);
            c.numTickets = 20 + i % 7;
            c.totalVentas = 500 + i * 13.4;
            // Indexes divisible by 3 have no operator and those divisible by 4 no closer; 0, 12,
            // 24 and so on lack both names.
            if (i % 3) c.operadorNombre = "Ana María";
            if (i % 4) c.cierreNombre = "Luis";
            // Cash and card together match the sales set above: for index 10, 254 + 380 = 634 =
            // 500 + 134.
            c.totalesPorMetodo = {{"efectivo", 200 + i * 5.4}, {"tarjeta", 300 + i * 8.0}};
            if (i % 5 == 0) c.totalesPorMetodo.push_back({"transferencia", 45});
            // Replaces the whole list, so it must come after the transfer is added: indexes 0 and
            // 45 meet both conditions and end with only the zero cash entry.
            if (i % 9 == 0) c.totalesPorMetodo = {{"efectivo", 0}};
            cierres.push_back(c);
        }
        const QByteArray cpdf = qx::generarCierresPdf(cierres, QStringLiteral("Bar La Plaza"),
                                                      QStringLiteral("Primer trimestre"));
        QVERIFY(guardarGaleriaImpresion(cpdf, "informe_cierres_primera", 0, 1.5));
        // Index -1 counts from the end, so the last page is found however many pages the 70
        // closings take.
        QVERIFY(guardarGaleriaImpresion(cpdf, "informe_cierres_ultima", -1, 1.5));
    }
};

QTEST_MAIN(TestGaleriaImpresion)
#include "support/textos_que_caben.h"
#include "test_galeria_impresion.moc"

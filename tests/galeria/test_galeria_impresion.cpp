// The gallery of the roll printouts: a receipt with the company logo, a long receipt, a
// rectifying receipt and a gift ticket, each rendered from its PDF (QtPdf, on white) to
// a PNG under the build folder's galeria/.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/ticket_printer.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

using qxtest::esperar;
using qxtest::impresion::linea;

namespace {

qx::TenantConfig empresa(const QString &logo) {
    qx::TenantConfig c;
    c.nombreEmpresa = "Bar La Plaza";
    c.cif = "B98765430";
    c.direccion = "Calle Mayor 3";
    c.cp = "46001";
    c.poblacion = "Valencia";
    c.telefono = "963000000";
    c.logoUrl = logo.toStdString();
    c.mensajeTicket = "¡Gracias! Vuelve pronto";
    return c;
}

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
    t.verifactuHuella = "ABCDEF";
    return t;
}

bool guardar(const QByteArray &pdf, const QString &nombre) {
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    if (doc.pageCount() != 1) return false;
    const QSizeF pt = doc.pagePointSize(0);
    const QSize px = (pt * 4).toSize();  // about 288 dpi
    const QImage pagina = doc.render(0, px);
    QImage img(px + QSize(40, 40), QImage::Format_RGB32);
    img.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter p(&img);
    p.fillRect(QRect(QPoint(20, 20), px), Qt::white);  // QtPdf renders on transparent
    p.drawImage(20, 20, pagina);
    p.end();
    return img.save(QDir(qxtest::carpetaGaleria())
                        .filePath(QStringLiteral("impresion_") + nombre + QStringLiteral(".png")));
}

}  // namespace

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
        logo.fill(Qt::transparent);
        QPainter p(&logo);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1E, 0x88, 0xE5));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRect(10, 10, 100, 100));
        p.setBrush(QColor(0xF4, 0x51, 0x1E));
        p.drawRoundedRect(QRect(120, 30, 110, 60), 14, 14);
        p.end();
        const QString archivo = QDir(almacen_.path()).filePath(QStringLiteral("logos/logo.png"));
        QVERIFY(logo.save(archivo));
        logo_ = QUrl::fromLocalFile(archivo).toString();
        qx::TicketPrinter::Entorno e;
        e.logos = qx::LogosAlmacen::locales(QDir(almacen_.path()), {});
        e.ajustes.webPie = QStringLiteral("quexal.example");
        impresora_ = std::make_shared<qx::TicketPrinter>(e);
    }

    void recibo() {
        QVERIFY(guardar(esperar(impresora_->generarPdfBytes(venta(), empresa(logo_))), "recibo"));
    }

    void reciboLargo() {
        qx::Ticket t = venta();
        t.metodoPago = "tarjeta";
        for (int i = 0; i < 38; ++i)
            t.lineas.push_back(linea("Caña " + std::to_string(i + 1), 2.2, 1 + i % 3, 21));
        t.total = 0;
        for (const auto &l : t.lineas) t.total += l.precio * l.cantidad;
        QVERIFY(guardar(esperar(impresora_->generarPdfBytes(t, empresa({}))), "recibo_largo"));
    }

    void reciboRectificativo() {
        qx::Ticket t = venta();
        t.numero = "R2025/0001";
        t.verifactuEsRectificativa = true;
        for (auto &l : t.lineas) l.precio = -l.precio;
        t.total = -12.35;
        QVERIFY(guardar(esperar(impresora_->generarPdfBytes(t, empresa(logo_))),
                        "recibo_rectificativo"));
    }

    void ticketRegalo() {
        auto camiseta = linea("Camiseta", 20, 2);
        camiseta.opciones = {"Talla M", "Azul"};
        auto cinta = linea("Cinta de regalo", 3, 0.5);
        cinta.observacion = "Roja";
        QVERIFY(
            guardar(esperar(impresora_->generarPdfBytesRegalo({camiseta, cinta}, empresa(logo_))),
                    "regalo"));
    }
};

QTEST_MAIN(TestGaleriaImpresion)
#include "test_galeria_impresion.moc"

// The gallery of the workshop printouts: the reception tickets of a repair and of an
// order, the A4 work order (one page, and the first and last page of a long one) and the
// roll work order, saved as PNG files under the build folder's galeria/.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/parte_printer.h"
#include "shared/printing/taller_ticket_printer.h"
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

// Page `pagina` of `pdf` on white with a grey border; false when there is no such page.
bool guardarPaginaTaller(const QByteArray &pdf, int pagina, const QString &nombre,
                         double escala = 4) {
    // The PDF is opened anew on each call, so a caller may save several pages of one document. A
    // scale of 4 is the default, used for the narrow rolls; the A4 sheets pass 2.
    qxtest::PdfGaleria doc(pdf);
    return qxtest::guardarEnGaleria(doc.pagina(pagina, escala), nombre);
}

// Starts from the repair shared by the printing tests and overwrites only what the picture needs:
// a fault text long enough to wrap, a price, and two notes parted by a line break, each opening
// with its time in brackets.
Reparacion reparacionGaleriaTaller() {
    Reparacion r = qxtest::impresion::reparacionTaller();
    r.clienteNombre = "Ana García Fernández";
    r.modelo = "Redmi Note 12 Pro+ 5G";
    r.numeroSerie = "IMEI 356938035643809";
    r.descripcion = "No carga la batería y la pantalla parpadea al subir el brillo; "
                    "golpe en la esquina superior";
    r.estado = EstadoReparacion::pendienteAceptacion;
    r.presupuesto = 89.9;
    r.idTienda = "T-88";
    r.dependienteNombre = "Luis";
    r.notas = "[04/03/2025 10:05] Recibido con funda y sin cargador\n"
              "[05/03/2025 12:40] Presupuesto enviado por WhatsApp";
    return r;
}

PedidoCita pedidoGaleriaTaller() {
    PedidoCita p = qxtest::impresion::pedidoTaller();
    p.clienteTelefono = "611 222 333";
    p.descripcion = "Instalación de antena en la terraza y revisión del descodificador";
    p.referencia = "ANT-3";
    p.presupuesto = 120;
    p.dependienteNombre = "Eva";
    return p;
}

TenantConfig configGaleriaTaller() {
    TenantConfig c;
    c.nombreEmpresa = "Taller Rayo";
    c.cif = "B12345678";
    c.telefono = "911 000 111";
    c.email = "hola@tallerrayo.es";
    c.direccion = "Calle Mayor 12";
    c.cp = "28013";
    c.poblacion = "Madrid";
    c.textoLegalPartes =
        "Pasados 90 días desde el aviso de reparación sin recoger el aparato, se considerará "
        "abandonado. La garantía de la reparación es de tres meses y cubre solo la avería "
        "reparada.";
    return c;
}

const PartePrinter::Ajustes kAjustesGaleriaTaller{QStringLiteral("https://app.quexal.test"),
                                                  QStringLiteral("quexal.test")};
// A fixed moment instead of the clock, so the A4 sheets are composed with the same print time in
// each run. Only componerA4 takes it; the roll work order and the tickets are given none.
const QDateTime kImpresoGaleriaTaller(QDate(2025, 3, 6), QTime(12, 30), Qt::LocalTime);

}  // namespace

// Each slot composes a document from the sample data above, takes its PDF bytes and hands one page
// to guardarPaginaTaller. Nothing is compared with a stored picture: a slot fails only when a page
// cannot be had or saved, and the result is meant to be looked at.
class TestGaleriaTallerImpresion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ticketsDeEntrada() {
        QVERIFY(guardarPaginaTaller(TallerTicketPrinter::componerReparacion(
                                        reparacionGaleriaTaller(), configGaleriaTaller(), QImage())
                                        .pdf,
                                    0, "taller_ticket_entrada_reparacion"));
        QVERIFY(guardarPaginaTaller(TallerTicketPrinter::componerPedido(
                                        pedidoGaleriaTaller(), configGaleriaTaller(), QImage())
                                        .pdf,
                                    0, "taller_ticket_entrada_pedido"));
    }

    void partes() {
        QVERIFY(guardarPaginaTaller(
            PartePrinter::componerA4(reparacionGaleriaTaller(), configGaleriaTaller(), QImage(),
                                     kAjustesGaleriaTaller, kImpresoGaleriaTaller)
                .pdf,
            0, "taller_parte_a4", 2));
        QVERIFY(guardarPaginaTaller(
            PartePrinter::componerA4(pedidoGaleriaTaller(), configGaleriaTaller(), QImage(),
                                     kAjustesGaleriaTaller, kImpresoGaleriaTaller)
                .pdf,
            0, "taller_parte_a4_pedido", 2));
        // A copy of the sample repair in which only the notes change, so the long sheet differs
        // from the first one by its length alone.
        Reparacion larga = reparacionGaleriaTaller();
        QStringList notas;
        // The day is 1 + i % 28, which stays between 1 and 28 and so is a real day of March: i =
        // 27 gives 28, i = 28 goes back to 1 and i = 120 gives 9.
        for (int i = 1; i <= 120; ++i)
            notas << QStringLiteral("[%1/03/2025] Revisión %2: se prueba de nuevo el aparato")
                         .arg(1 + i % 28)
                         .arg(i);
        larga.notas = notas.join('\n').toStdString();
        // Composed once and kept, because two of its pages are saved below.
        const QByteArray pdf =
            PartePrinter::componerA4(larga, configGaleriaTaller(), QImage(), kAjustesGaleriaTaller,
                                     kImpresoGaleriaTaller)
                .pdf;
        // Pages count from 0, so 1 is the second page. This also demands that the 120 notes spill
        // over the first sheet: with one page only, the check fails and the slot ends here.
        QVERIFY(guardarPaginaTaller(pdf, 1, "taller_parte_a4_larga_p2", 2));
        // -1 asks for the last page, so the test need not know how many sheets the notes fill.
        QVERIFY(guardarPaginaTaller(pdf, -1, "taller_parte_a4_larga_ultima", 2));
        QVERIFY(guardarPaginaTaller(PartePrinter::componer80mm(reparacionGaleriaTaller(),
                                                               configGaleriaTaller(), QImage(),
                                                               kAjustesGaleriaTaller)
                                        .pdf,
                                    0, "taller_parte_rollo"));
    }
};

QTEST_MAIN(TestGaleriaTallerImpresion)
#include "support/textos_que_caben.h"
#include "test_galeria_taller_impresion.moc"

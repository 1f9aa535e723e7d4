// Receipts and the cash drawer through a real spooler: a private CUPS scheduler whose
// queues deliver to listeners of this test, as network receipt printers would. What a
// listener receives is read back: the receipt's text and QR code, the drawer's bytes.

#include "core/platform/servidor_cups.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/cajon_service.h"
#include "shared/printing/ticket_printer.h"
#include "support/soporte.h"

#include <QTemporaryDir>
#include <QTest>

using namespace qxtest::cups;
using namespace qxtest::impresion;
using qxtest::esperar;

namespace {

// The sale whose values the receipt test looks for. Prices include tax: 2 × 12.50 at 10% is 25.00,
// split as 22.73 + 2.27, and 3 × 2.20 at 21% is 6.60, split as 5.45 + 1.15, which together give
// the total of 31.60. The time is 00:30 at one hour ahead of UTC, so in UTC it is still 28
// February and a date taken after conversion would show. The space and slash in the number
// exercise both the link encoding and the file name.
qx::Ticket venta() {
    qx::Ticket t;
    t.numero = "Barra 1/0042";
    t.fechaHora = QDateTime(QDate(2025, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600);
    t.lineas = {linea("Menú del día", 12.5, 2, 10), linea("Refresco", 2.2, 3, 21)};
    t.total = 31.6;
    t.metodoPago = "tarjeta";
    t.verifactu.huella = "0A1B2C";
    return t;
}

// The printer name is the one value that varies between tests; the tax number here is the "nif"
// expected in the QR link.
qx::TenantConfig empresaImpresionCups(std::string impresora) {
    qx::TenantConfig c;
    c.nombreEmpresa = "Casa Pepa";
    c.cif = "B12345678";
    c.impresoraTipo = "termica";
    c.impresoraNombre = std::move(impresora);
    return c;
}

}  // namespace

// Lets the data table of cajonSinDestino carry an optional name as a column. The macro has to
// stand at global scope, ahead of the addColumn and QFETCH calls that use the type.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestImpresionCups : public QObject {
    Q_OBJECT

    ServidorCups cups_;
    // One listener per queue, so that a job sent to the wrong printer is seen and not just missed.
    Receptor tiquets_, oficina_;
    QString error_;
    // Stays false when the setup returns early or a step of it fails; init() then stops the tests
    // before they touch the pointers below, which may still be null.
    bool listo_ = false;
    std::shared_ptr<qx::ImpresorasSistema> impresoras_;
    std::shared_ptr<DialogGrabado> dialogo_;

private Q_SLOTS:
    void initTestCase() {
        // Returns without a verdict: init() decides for each test whether it is skipped or fails.
        if (!ServidorCups::motivoParaNoPoder().isEmpty() || !hayHerramientas()) return;
        // "Oficina" is the system default: nothing may fall back on it.
        listo_ = cups_.iniciar(error_) && tiquets_.escuchar() && oficina_.escuchar() &&
                 cups_.anadirCola(QStringLiteral("Tiquets"), tiquets_.puerto(), error_) &&
                 cups_.anadirCola(QStringLiteral("Oficina"), oficina_.puerto(), error_, true);
        impresoras_ = std::make_shared<qx::ImpresorasSistema>();
        dialogo_ = std::make_shared<DialogGrabado>();
    }

    void init() {
        QXTEST_CUPS_REQUERIDO();
        // Checked ahead of listo_, because without the tools the setup was never tried and the
        // result should be a skip, not a failure.
        if (!hayHerramientas())
            QSKIP("Faltan pdftotext, pdftoppm o zbarimg (poppler-utils, zbar-tools)");
        QVERIFY2(listo_, qPrintable(error_));
        // The recorder is shared by the whole class, so names left by one test would break the
        // next one's comparison.
        dialogo_->abiertos.clear();
    }

    // The whole path of a receipt: the printer name from the company's settings picks the queue,
    // the spooler delivers the job, and the PDF that reaches the listener is read back as text and
    // as a code.
    void reciboPorNombre() {
        qx::TicketPrinter::Entorno e;
        e.impresoras = impresoras_;
        e.dialogo = dialogo_;
        qx::TicketPrinter printer(e);
        const qx::Ticket t = venta();
        const auto r = esperar(printer.imprimir(t, empresaImpresionCups("Tiquets")));
        QVERIFY(r.impreso);
        QCOMPARE(r.impresora, QStringLiteral("Tiquets"));
        const QByteArray recibido = tiquets_.esperarTrabajo();
        QVERIFY2(recibido.startsWith("%PDF"), recibido.left(40).constData());
        const QStringList texto = textoPdf(recibido);
        for (const QString l :
             {"Casa Pepa", "Barra 1/0042", "01/03/2025 00:30", "Menú del día 2 12,50 € 25,00 €",
              "Refresco 3 2,20 € 6,60 €", "10% 22,73 € 2,27 €", "21% 5,45 € 1,15 €",
              "TOTAL 31,60 €", "Tarjeta"})
            QVERIFY2(texto.contains(l), qPrintable(l + " en:\n" + texto.join('\n')));
        // The link of the code: the ticket's own calendar day, the number encoded.
        QCOMPARE(qrDelPdf(recibido),
                 QStringList{
                     QStringLiteral("https://www2.agenciatributaria.gob.es/wlpl/TIKE-CONT/ValidarQR"
                                    "?nif=B12345678&numserie=Barra%201%2F0042&fecha=01-03-2025"
                                    "&importe=31.60")});
        // Oficina is the default queue, so its silence shows that the job was routed by name.
        QVERIFY(oficina_.nadaMas(300));
        QVERIFY(dialogo_->abiertos.isEmpty());
    }

    // A configured printer that is not installed: the dialog, never the default printer.
    void impresoraNoInstalada() {
        // The configured name differs from the installed queue "Tiquets" in its first letter's
        // case alone, so this also fixes that names are matched case-sensitively.
        qx::TicketPrinter::Entorno e;
        e.impresoras = impresoras_;
        e.dialogo = dialogo_;
        qx::TicketPrinter printer(e);
        const auto r = esperar(printer.imprimir(venta(), empresaImpresionCups("tiquets")));
        QCOMPARE(r.aviso, QStringLiteral("Impresora «tiquets» no encontrada"));
        // The slash of "Barra 1/0042" becomes a hyphen in the proposed file name, where it would
        // otherwise read as a folder separator.
        QCOMPARE(dialogo_->abiertos, QStringList{QStringLiteral("ticket_Barra 1-0042.pdf")});
        QVERIFY(oficina_.nadaMas(800));
        QVERIFY(tiquets_.nadaMas(0));
    }

    void cajon() {
        qx::CajonService cajon(impresoras_);
        QVERIFY(esperar(cajon.abrir(QStringLiteral("Tiquets"))));
        // The length is given because the third byte is zero; without it the expected array would
        // end after two bytes.
        QCOMPARE(tiquets_.esperarTrabajo(), QByteArray("\x1b\x70\x00\x1e\xfa", 5));
    }

    void cajonSinDestino_data() {
        QTest::addColumn<std::optional<QString>>("nombre");
        QTest::newRow("ausente") << std::optional<QString>();
        QTest::newRow("vacio") << std::optional<QString>(QString());
        QTest::newRow("blancos") << std::optional<QString>(QStringLiteral("  \t"));
        QTest::newRow("desconocida") << std::optional<QString>(QStringLiteral("Caja 2"));
        // SENAL is a placeholder that the test replaces with a path in its temporary folder. Both
        // rows begin with the name of a real queue, so a name passed through a shell would reach
        // that queue or create the file.
        QTest::newRow("caracteres de orden")
            << std::optional<QString>(QStringLiteral("Tiquets & touch SENAL"));
        QTest::newRow("sustitucion")
            << std::optional<QString>(QStringLiteral("Tiquets$(touch SENAL)"));
    }
    void cajonSinDestino() {
        QFETCH(std::optional<QString>, nombre);
        QTemporaryDir tmp;
        const QString senal = tmp.filePath(QStringLiteral("SENAL"));
        // An absent name has nothing to replace, and the optional must not be dereferenced then.
        if (nombre) nombre->replace(QStringLiteral("SENAL"), senal);
        qx::CajonService cajon(impresoras_);
        QVERIFY(!esperar(cajon.abrir(nombre)));
        QVERIFY(tiquets_.nadaMas(400));
        QVERIFY(oficina_.nadaMas(0));
        // The file exists only if part of the name was run as a command.
        QVERIFY(!QFileInfo::exists(senal));
    }
};

QTEST_MAIN(TestImpresionCups)
#include "test_impresion_cups.moc"

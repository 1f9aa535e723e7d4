// The workshop reception ticket: what it prints of a repair and of an order, its file
// names, and where it goes for each printer setting (recording printers and dialog).

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/taller_ticket_printer.h"
#include "support/soporte.h"

#include <QTest>

using namespace qxtest::impresion;
using qx::EleccionImpresora;
using qx::PedidoCita;
using qx::Reparacion;
using qx::TallerTicketPrinter;
using qxtest::esperar;

namespace {

// Composes reception tickets for repairs and orders and compares their text with the complete list
// of expected lines. The file names and the choice of printer are tested apart, as static
// functions that need no printer object. Whole deliveries then run against recording doubles,
// first without a dialog and then with one, to show where a ticket ends up when a printer is
// missing, refuses the job or is replaced by sharing. The doubles keep their recordings between
// calls, so the steps inside a delivery test depend on their order.
Reparacion reparacionTicketTaller() {
    Reparacion r = reparacionTaller();
    r.numeroSerie = "IMEI 3569";
    r.descripcion = "No carga la batería";
    r.estado = qx::EstadoReparacion::pendienteAceptacion;
    r.presupuesto = 2500.5;
    r.idTienda = "T-88";
    r.dependienteNombre = "Luis";
    return r;
}

// The budget of 0 is a set value, not a missing one, and the pedido test expects it on paper as
// "0,00 EUR". Leaving it unset would lose that case.
PedidoCita pedidoTicketTaller() {
    PedidoCita p = pedidoTaller();
    p.clienteTelefono = "611 222 333";
    p.descripcion = "Funda para tablet";
    p.referencia = "CAT-55";
    p.presupuesto = 0;
    p.dependienteNombre = "Eva";
    return p;
}

// Only the company name is set, so the ticket's header is a single line. Any further detail
// printed from these settings would add lines, and the exact comparisons of the sheets would fail.
qx::TenantConfig configTicketTaller() {
    qx::TenantConfig c;
    c.nombreEmpresa = "Taller Rayo";
    return c;
}

// Matches only at the start of a line, so the word may occur inside a description without counting
// as a row label.
bool contieneInicio(const QStringList &lineas, const QString &inicio) {
    for (const QString &l : lineas)
        if (l.startsWith(inicio)) return true;
    return false;
}

}  // namespace

class TestTallerTicketPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only pdftotext is needed, because no QR code is decoded here. The check runs before each
    // test, so the naming and choice tests are skipped with the others.
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
    }

    // A complete repair: every row in order, the number box, the amount without
    // grouping, the state's label and the signature block.
    void reparacionCompleta() {
        const QStringList t = textoPdf(TallerTicketPrinter::componerReparacion(
                                           reparacionTicketTaller(), configTicketTaller(), QImage())
                                           .pdf);
        const QStringList esperadas = {
            "Taller Rayo",
            "ENTRADA TALLER",
            "04/03/2025 10:05",
            "R-0007",
            "Cliente: Ana García",
            "Teléfono: 600 123 456",
            "Dispositivo: Xiaomi Redmi Note 12",
            "No serie: IMEI 3569",  // º read back in its compatibility form
            "Averia / trabajo:",
            "No carga la batería",
            "Presupuesto: 2.500,50 EUR (IVA incl.)",
            "Ref. interna: T-88",
            "Estado: Pdte. aceptar ppto.",
            "Atendido por: Luis",
            "Firma del cliente:",
            "Taller Rayo"};
        // Compares the whole list, so a missing, extra or reordered line fails. The state
        // pendienteAceptacion must read "Pdte. aceptar ppto.", and the budget 2500.5 must read
        // "2.500,50 EUR (IVA incl.)".
        QCOMPARE(t, esperadas);
    }

    // A bare repair prints the client, the device, the description, the state and the
    // signature block only; without number there is no number box.
    void reparacionMinima() {
        // Whatever is not set here must leave no row, with one exception: the heading "Averia /
        // trabajo:" stays although the description is empty. With neither make nor model, the
        // device row shows the type, "Tablet".
        Reparacion r;
        r.id = "abc";
        r.clienteNombre = "Pepe";
        r.dispositivoTipo = "Tablet";
        r.estado = qx::EstadoReparacion::recepcionado;
        r.fechaEntrada = QDateTime(QDate(2025, 1, 2), QTime(8, 0), Qt::LocalTime);
        const QStringList t = textoPdf(
            TallerTicketPrinter::componerReparacion(r, configTicketTaller(), QImage()).pdf);
        QCOMPARE(t, QStringList({"Taller Rayo", "ENTRADA TALLER", "02/01/2025 08:00",
                                 "Cliente: Pepe", "Dispositivo: Tablet", "Averia / trabajo:",
                                 "Estado: Recepcionado", "Firma del cliente:", "Taller Rayo"}));
    }

    // An order: unaccented labels, the reference, the appointment, a budget of 0 still
    // printed, and never a state row or a device block.
    void pedido() {
        const QStringList t = textoPdf(TallerTicketPrinter::componerPedido(
                                           pedidoTicketTaller(), configTicketTaller(), QImage())
                                           .pdf);
        // The number C-0012 stands directly after the date, as on the repair ticket. The
        // description gets a heading and a line of its own, while the other values share the line
        // with their label.
        QCOMPARE(
            t, QStringList({"Taller Rayo", "PEDIDO / CITA", "05/03/2025 09:00", "C-0012",
                            "Cliente: Bea López", "Telefono: 611 222 333",
                            "Descripcion:", "Funda para tablet", "Referencia: CAT-55",
                            "Cita prevista: 10/03/2025 17:30", "Presupuesto: 0,00 EUR (IVA incl.)",
                            "Atendido por: Eva", "Firma del cliente:", "Taller Rayo"}));
        QVERIFY(!contieneInicio(t, "Estado"));
    }

    // An empty numero means no number, and the name then uses the whole id, unlike the work order,
    // which takes only its first eight characters.
    void nombresDeArchivo_data() {
        QTest::addColumn<bool>("reparacion");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("reparación numerada") << true << "R-0007"
                                             << "entrada_R-0007.pdf";
        QTest::newRow("reparación sin número: id") << true << ""
                                                   << "entrada_abc-123.pdf";
        // Each slash becomes a hyphen, so the number stays readable and creates no folders:
        // "R/2025/7" gives "R-2025-7".
        QTest::newRow("barra como guion") << true << "R/2025/7"
                                          << "entrada_R-2025-7.pdf";
        QTest::newRow("pedido numerado") << false << "C-0012"
                                         << "pedido_C-0012.pdf";
        QTest::newRow("pedido sin número") << false << ""
                                           << "pedido_abc-123.pdf";
        // The C++ literal stands for the text ..\..\x. Each pair of dots shrinks to one and each
        // backslash becomes an underscore, which gives "._._x" and leaves no step to a parent
        // folder.
        QTest::newRow("nada que suba de carpeta") << false << "..\\..\\x"
                                                  << "pedido_._._x.pdf";
    }
    void nombresDeArchivo() {
        QFETCH(bool, reparacion);
        QFETCH(QString, numero);
        QFETCH(QString, esperado);
        // Stays empty for a row without a number, so both branches test a truly absent value and
        // not an empty string.
        std::optional<std::string> n;
        if (!numero.isEmpty()) n = numero.toStdString();
        if (reparacion) {
            Reparacion r;
            r.id = "abc-123";
            r.numeroReparacion = n;
            QCOMPARE(TallerTicketPrinter::nombreArchivoReparacion(r), esperado);
        } else {
            PedidoCita p;
            p.id = "abc-123";
            p.numeroPedido = n;
            QCOMPARE(TallerTicketPrinter::nombreArchivoPedido(p), esperado);
        }
    }

    void eleccion_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<int>("instaladas");  // 0: none; 1: "Principal" default, "Taller"
        QTest::addColumn<int>("via");
        QTest::addColumn<QString>("impresora");
        QTest::addColumn<bool>("aviso");
        // The routes are held as int to fit the int column of the table; the test casts the result
        // the same way before comparing.
        const int C = int(EleccionImpresora::Via::Compartir);
        const int D = int(EleccionImpresora::Via::Directa);
        const int G = int(EleccionImpresora::Via::Dialogo);
        QTest::newRow("pdf comparte") << "pdf"
                                      << "Taller" << 1 << C << "" << false;
        // With no printers at all the route is the dialog without a notice, even though a name is
        // configured. The notice belongs to a name that is looked for among installed printers and
        // not found.
        QTest::newRow("sin impresoras: diálogo") << "termica"
                                                 << "Taller" << 0 << G << "" << false;
        QTest::newRow("nombre exacto") << "termica"
                                       << "Taller" << 1 << D << "Taller" << false;
        // Names are compared with case: "taller" does not select "Taller", and the notice repeats
        // the name as it was configured.
        QTest::newRow("otras mayúsculas: no es esa") << "normal"
                                                     << "taller" << 1 << G << "" << true;
        QTest::newRow("no instalada: nunca otra") << "termica"
                                                  << "Cocina" << 1 << G << "" << true;
        // Only a missing name leads to the default printer. A name that is set but not installed
        // goes to the dialog, as the row above shows.
        QTest::newRow("sin nombre: la predeterminada") << "termica"
                                                       << "" << 1 << D << "Principal" << false;
    }
    void eleccion() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(int, instaladas);
        QFETCH(int, via);
        QFETCH(QString, impresora);
        QFETCH(bool, aviso);
        std::vector<qx::ImpresoraSistema> lista;
        // The default printer comes second in the list, so a choice that simply took the first
        // entry would return "Taller" and fail the row without a name.
        if (instaladas) lista = {{"Taller", false}, {"Principal", true}};
        std::optional<std::string> n;
        if (!nombre.isEmpty()) n = nombre.toStdString();
        const EleccionImpresora e = TallerTicketPrinter::elegir(tipo.toStdString(), n, lista);
        QCOMPARE(int(e.via), via);
        QCOMPARE(e.impresora, impresora);
        QCOMPARE(!e.aviso.isEmpty(), aviso);
        if (aviso) QCOMPARE(e.aviso, QStringLiteral("Impresora «%1» no encontrada").arg(nombre));
    }

    // usarImpresora picks the tickets role, else the kitchen-order role; a station (no
    // dialog) with a printer that is not installed fails with the notice and sends
    // nothing; a refused job comes back as not printed.
    void entregaPorRol() {
        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        impresoras->instaladas = {{"Mostrador", true}, {"Taller", false}};
        auto compartir = std::make_shared<CompartirGrabado>();
        qx::TenantConfig c = configTicketTaller();
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Mostrador";
        c.impresoraComandaTipo = "termica";
        c.impresoraComandaNombre = "Taller";
        // The second member, the dialog, is null, which makes this printer act as a station.
        // Settings are passed with each call, so the changes to c below take effect without
        // building it again.
        TallerTicketPrinter p({impresoras, nullptr, compartir, nullptr});

        auto r = esperar(p.imprimirReparacion(c, reparacionTicketTaller(), true));
        QVERIFY(r.impreso);
        QCOMPARE(impresoras->trabajos.back().impresora, QString("Mostrador"));
        QCOMPARE(impresoras->trabajos.back().nombre, QString("entrada_R-0007.pdf"));
        // Without the last argument the order goes to the kitchen-order printer; the call above
        // passes true and gets the tickets printer.
        r = esperar(p.imprimirPedido(c, pedidoTicketTaller()));
        QCOMPARE(impresoras->trabajos.back().impresora, QString("Taller"));
        QCOMPARE(impresoras->trabajos.back().nombre, QString("pedido_C-0012.pdf"));

        c.impresoraComandaNombre = "Cocina";
        bool fallo = false;
        // A missing printer without a dialog ends in an exception, which esperar passes on to the
        // caller. The flag becomes true only if the message matches too, so a call that does not
        // throw, or throws something else, fails the check below.
        try {
            esperar(p.imprimirPedido(c, pedidoTicketTaller()));
        } catch (const std::exception &e) {
            fallo =
                QString::fromUtf8(e.what()) == QStringLiteral("Impresora «Cocina» no encontrada");
        }
        QVERIFY(fallo);
        // Still the two jobs from before, so the failed call sent nothing to another printer.
        QCOMPARE(impresoras->trabajos.size(), size_t(2));

        // From here on the printers refuse jobs. Unlike a missing printer, a refusal throws
        // nothing: it comes back as a result with impreso false and a notice naming the printer.
        impresoras->respuesta = false;
        c.impresoraComandaNombre = "Taller";
        r = esperar(p.imprimirPedido(c, pedidoTicketTaller()));
        QVERIFY(!r.impreso);
        QCOMPARE(r.aviso, QString("No se pudo imprimir en «Taller»"));

        // The printers are still refusing, yet this delivery succeeds, because the "pdf" type goes
        // to sharing and does not depend on them.
        c.impresoraComandaTipo = "pdf";
        r = esperar(p.imprimirPedido(c, pedidoTicketTaller()));
        QVERIFY(r.impreso);
        QCOMPARE(compartir->nombres, QStringList({"pedido_C-0012.pdf"}));
    }

    // With a dialog (the detail sheet): a missing printer opens it with the notice, and
    // an empty printer list opens it too.
    void dialogoConAviso() {
        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        impresoras->instaladas = {{"Otra", true}};
        auto dialogo = std::make_shared<DialogGrabado>();
        qx::TenantConfig c = configTicketTaller();
        c.impresoraTipo = "normal";
        c.impresoraNombre = "Mostrador";
        TallerTicketPrinter p({impresoras, dialogo, nullptr, nullptr});
        auto r = esperar(p.imprimirReparacion(c, reparacionTicketTaller(), true));
        // Handing the ticket to the dialog counts as printed here, and the notice about the
        // missing printer is kept in the same result.
        QVERIFY(r.impreso);
        QCOMPARE(r.aviso, QString("Impresora «Mostrador» no encontrada"));
        QCOMPARE(dialogo->abiertos, QStringList({"entrada_R-0007.pdf"}));
        QVERIFY(impresoras->trabajos.empty());
        // Empties the list in the double that the printer object already holds. The dialog must
        // open once more, which makes two openings in all.
        impresoras->instaladas.clear();
        esperar(p.imprimirReparacion(c, reparacionTicketTaller(), true));
        QCOMPARE(dialogo->abiertos.size(), 2);
    }
};

// Supplies the main function for this test program; the moc include below brings in the
// meta-object code of the class defined above.
QTEST_MAIN(TestTallerTicketPrinter)
#include "test_taller_ticket_printer.moc"

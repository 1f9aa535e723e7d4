// The till's closing printout (the "Z"): which payment methods it lists and in what
// order, its figures, its times and file name in local time on both sides of a
// daylight-saving change, and that it goes through the print dialog.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/cierre_printer.h"
#include "support/soporte.h"

#include "core/util/fechas.h"

#include <QTest>

using namespace qxtest::impresion;
using qxtest::esperar;

namespace {

using Totales = std::vector<std::pair<std::string, double>>;
using Cuentas = std::vector<std::pair<std::string, int>>;

// The parse result is dereferenced unchecked, so only well-formed ISO texts may be passed. The
// trailing Z makes each one a UTC instant.
QDateTime utc(const char *iso) { return *qx::leerFechaIso(iso); }

// The baseline closing that the tests copy and alter. Its figures agree with each other: 120 + 30
// makes the 150 of sales, and 5 + 1 makes the 6 tickets.
qx::CierreCaja cierre() {
    qx::CierreCaja c;
    // In January Madrid is one hour ahead of UTC, so these instants print as 08:00 and 22:15. That
    // is where the 2215 in the expected file name cierre_20250131_2215.pdf comes from.
    c.abiertaEn = utc("2025-01-31T07:00:00Z");
    c.cerradaEn = utc("2025-01-31T21:15:00Z");
    c.efectivoInicial = 100;
    c.totalVentas = 150;
    c.numTickets = 6;
    c.operadorNombre = "Ana";
    c.cierreNombre = "Luis";
    c.tipoCierre = "dia";
    c.totalesPorMetodo = {{"efectivo", 120}, {"bizum", 30}};
    c.ticketsPorMetodo = {{"efectivo", 5}, {"bizum", 1}};
    return c;
}

// With no argument the dialog is null, which is enough for generar, while imprimir throws. The
// host given here is what the footer line "Quexal - quexal.example" shows.
std::shared_ptr<qx::CierrePrinterRollo> impresora(std::shared_ptr<DialogGrabado> dlg = {}) {
    return std::make_shared<qx::CierrePrinterRollo>(
        qx::CierrePrinterRollo::Entorno{dlg, nullptr, QStringLiteral("quexal.example")});
}

// Runs the real PDF generation to its end and reads the result back through pdftotext, so the
// tests compare what is on the paper. Blanks are already collapsed and empty lines dropped.
QStringList leer(const qx::CierreCaja &c) {
    return textoPdf(esperar(impresora()->generar(c, barLaPlaza())).pdf);
}

// The lines from "DESGLOSE POR METODO DE PAGO" up to "TOTAL TICKETS:".
QStringList desglose(const QStringList &l) {
    // Matches a whole line, not a part of one, so the heading must stand alone on its line.
    const qsizetype desde = l.indexOf(QStringLiteral("DESGLOSE POR METODO DE PAGO"));
    // Starts on the heading itself and stops at the total line, or at the end of the list if there
    // is none.
    qsizetype hasta = desde;
    while (hasta < l.size() && !l[hasta].startsWith(QStringLiteral("TOTAL TICKETS:"))) ++hasta;
    // Both border lines are left out: with the heading at index 10 and the total at 17, this takes
    // the 6 lines from 11 to 16.
    return l.mid(desde + 1, hasta - desde - 1);
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row,
// so the two must be renamed together. The rows hold expected texts as printed, and each run
// builds its own closing, leaving nothing shared between rows.
class TestCierrePrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The expected hours and file names are Madrid's, so the zone is fixed here, before any
        // test converts a time. Otherwise the results would depend on the machine's own zone.
        qputenv("TZ", "Europe/Madrid");
        // A skip inside initTestCase skips the whole class, including the tests that read no PDF.
        if (!hayHerramientas()) QSKIP("Faltan pdftotext, pdftoppm o zbarimg");
    }

    // Every method of either map is listed: efectivo, tarjeta, transferencia, then the
    // other keys of the amounts, then those only counted; a missing figure is 0.
    void desgloseDeMetodos_data() {
        QTest::addColumn<Totales>("totales");
        QTest::addColumn<Cuentas>("tickets");
        QTest::addColumn<QStringList>("lineas");
        QTest::newRow("efectivo y bizum")
            << Totales{{"efectivo", 120}, {"bizum", 30}} << Cuentas{{"efectivo", 5}, {"bizum", 1}}
            << QStringList{"EFECTIVO", "Tickets: 5", "Total: 120,00 €",
                           "BIZUM",    "Tickets: 1", "Total: 30,00 €"};
        // With no amounts at all, the method still gets its zero total and the notice "(Sin
        // desglose disponible)" closes the list. The row where only bizum lacks an amount expects
        // no such notice.
        QTest::newRow("solo contados, sin importes")
            << Totales{} << Cuentas{{"tarjeta", 2}}
            << QStringList{"TARJETA", "Tickets: 2", "Total: 0,00 €", "(Sin desglose disponible)"};
        // The amounts come in the reverse of the printed order, so a printout that merely followed
        // the map would fail. Only bizum, which has no fixed place, takes its position from the
        // map.
        QTest::newRow("orden fijo y luego el de la fila")
            << Totales{{"bizum", 5}, {"transferencia", 3}, {"tarjeta", 2}, {"efectivo", 1}}
            << Cuentas{{"efectivo", 1}, {"tarjeta", 1}, {"transferencia", 1}, {"bizum", 1}}
            << QStringList{"EFECTIVO",      "Tickets: 1",    "Total: 1,00 €", "TARJETA",
                           "Tickets: 1",    "Total: 2,00 €", "TRANSFERENCIA", "Tickets: 1",
                           "Total: 3,00 €", "BIZUM",         "Tickets: 1",    "Total: 5,00 €"};
        // A method counted but without an amount is still listed (after the others).
        QTest::newRow("metodo solo en los tickets")
            << Totales{{"efectivo", 10}} << Cuentas{{"efectivo", 1}, {"bizum", 2}}
            << QStringList{"EFECTIVO", "Tickets: 1", "Total: 10,00 €",
                           "BIZUM",    "Tickets: 2", "Total: 0,00 €"};
        // A key outside the usual methods is printed too, in capitals, and having no count it
        // shows 0 tickets.
        QTest::newRow("metodo solo en los importes")
            << Totales{{"efectivo", 10}, {"vale", 4.5}} << Cuentas{{"efectivo", 1}}
            << QStringList{"EFECTIVO", "Tickets: 1", "Total: 10,00 €",
                           "VALE",     "Tickets: 0", "Total: 4,50 €"};
    }
    void desgloseDeMetodos() {
        // The aliases are needed here: the comma inside the pair type would split the macro's
        // arguments.
        QFETCH(Totales, totales);
        QFETCH(Cuentas, tickets);
        QFETCH(QStringList, lineas);
        qx::CierreCaja c = cierre();
        // Only the two maps change; totalVentas and numTickets keep the baseline 150 and 6. The
        // rows therefore need not add up to the totals, which desglose cuts off anyway.
        c.totalesPorMetodo = totales;
        c.ticketsPorMetodo = tickets;
        const QStringList l = leer(c);
        // Comparing the full list makes an extra, missing or misplaced line fail, not just a wrong
        // figure.
        QCOMPARE(desglose(l), lineas);
    }

    // The figures of the closing and its header.
    void cifrasYCabecera() {
        const QStringList l = leer(cierre());
        // Each text must equal a whole printed line, so "TOTAL TICKETS: 6" would not be satisfied
        // by 60. The texts are decoded as UTF-8 because of the euro sign.
        for (const char *esperado :
             {"Bar La Plaza", "CIF/NIF: B98765430", "Tel: 963000000", "CIERRE DE CAJA - Z",
              "Tipo: Diario", "Abrio: Ana", "Cerro: Luis", "TOTAL TICKETS: 6",
              "TOTAL VENTAS: 150,00 €", "Efectivo inicial: 100,00 €", "Quexal - quexal.example"})
            QVERIFY2(l.contains(QString::fromUtf8(esperado)), qPrintable(l.join('\n')));
    }

    // Closing-type labels, and rows left out with their values.
    void tipoYFilasOpcionales_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("conCierre");
        QTest::addColumn<bool>("conNombres");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("semanal") << "semanal" << true << true << "Semanal";
        QTest::newRow("mensual") << "mensual" << true << true << "Mensual";
        QTest::newRow("turno") << "turno" << true << true << "Turno";
        // A workshop period has no label of its own and prints the same one as a shift.
        QTest::newRow("periodo de taller") << "periodo_taller" << true << true << "Turno";
        QTest::newRow("sin hora de cierre") << "dia" << false << true << "Diario";
        QTest::newRow("sin nombres") << "dia" << true << false << "Diario";
    }
    void tipoYFilasOpcionales() {
        QFETCH(QString, tipo);
        QFETCH(bool, conCierre);
        QFETCH(bool, conNombres);
        QFETCH(QString, etiqueta);
        qx::CierreCaja c = cierre();
        c.tipoCierre = tipo.toStdString();
        // Without a closing time there is no duration to work out either, so both rows must
        // disappear, and the file name loses its date.
        if (!conCierre) c.cerradaEn.reset();
        if (!conNombres) {
            c.operadorNombre.reset();
            c.cierreNombre.reset();
        }
        const QStringList l = leer(c);
        QVERIFY(l.contains(QStringLiteral("Tipo: ") + etiqueta));
        // Looks at the label only, since these rows check presence and not the value. The
        // comparison is case-sensitive, so "Cierre:" is not confused with the title "CIERRE DE
        // CAJA - Z".
        auto empieza = [&](const char *p) {
            return std::any_of(l.begin(), l.end(),
                               [&](const QString &x) { return x.startsWith(QLatin1String(p)); });
        };
        QCOMPARE(empieza("Cierre:"), conCierre);
        QCOMPARE(empieza("Duracion:"), conCierre);
        QVERIFY(empieza("Apertura:"));
        QCOMPARE(empieza("Abrio:"), conNombres);
        QCOMPARE(empieza("Cerro:"), conNombres);
        // The name is built from the closing time, not the opening one; with none, the word
        // "cierre" takes the place of the date and hour.
        QCOMPARE(qx::CierrePrinter::nombreArchivo(c),
                 conCierre ? QStringLiteral("cierre_20250131_2215.pdf")
                           : QStringLiteral("cierre_cierre.pdf"));
    }

    // Times are stored as UTC instants; printed texts and the file name show Madrid's
    // wall clock, in winter, in summer and across both changes (the duration is the time
    // that really passed).
    void horasLocales_data() {
        // The first two columns are the UTC input; the others are the texts expected in Madrid's
        // time.
        QTest::addColumn<QString>("abierta");
        QTest::addColumn<QString>("cerrada");
        QTest::addColumn<QString>("apertura");
        QTest::addColumn<QString>("cierre");
        QTest::addColumn<QString>("duracion");
        QTest::addColumn<QString>("archivo");
        QTest::newRow("invierno") << "2025-01-31T07:00:00Z"
                                  << "2025-01-31T07:45:00Z"
                                  << "31/01/2025 08:00"
                                  << "31/01/2025 08:45"
                                  << "45 min"
                                  << "cierre_20250131_0845.pdf";
        // Summer time is two hours ahead, so 22:05 UTC on 1 July is 00:05 on the 2nd. The file
        // name must carry the new day as well.
        QTest::newRow("verano, otro dia en UTC") << "2025-07-01T20:00:00Z"
                                                 << "2025-07-01T22:05:00Z"
                                                 << "01/07/2025 22:00"
                                                 << "02/07/2025 00:05"
                                                 << "2h 5min"
                                                 << "cierre_20250702_0005.pdf";
        // A full hour keeps its "0min", while the row under one hour prints minutes alone.
        QTest::newRow("hora justa") << "2025-01-31T07:00:00Z"
                                    << "2025-01-31T08:00:00Z"
                                    << "31/01/2025 08:00"
                                    << "31/01/2025 09:00"
                                    << "1h 0min"
                                    << "cierre_20250131_0900.pdf";
        // At 01:00 UTC the clock jumps from 02:00 to 03:00, so 00:30 UTC reads 01:30 and 01:30 UTC
        // reads 03:30. Subtracting the printed hours would give 2h; only one has passed.
        QTest::newRow("adelanto de primavera") << "2025-03-30T00:30:00Z"
                                               << "2025-03-30T01:30:00Z"
                                               << "30/03/2025 01:30"
                                               << "30/03/2025 03:30"
                                               << "1h 0min"
                                               << "cierre_20250330_0330.pdf";
        // At 01:00 UTC the clock goes back from 03:00 to 02:00, so both instants read 02:30.
        // Subtracting the printed hours would give zero instead of 1h.
        QTest::newRow("retraso de otono") << "2025-10-26T00:30:00Z"
                                          << "2025-10-26T01:30:00Z"
                                          << "26/10/2025 02:30"
                                          << "26/10/2025 02:30"
                                          << "1h 0min"
                                          << "cierre_20251026_0230.pdf";
        // 23:10 UTC is already 00:10 of the next year in Madrid, so day, month and year all change
        // between the two printed times.
        QTest::newRow("nochevieja") << "2024-12-31T20:00:00Z"
                                    << "2024-12-31T23:10:00Z"
                                    << "31/12/2024 21:00"
                                    << "01/01/2025 00:10"
                                    << "3h 10min"
                                    << "cierre_20250101_0010.pdf";
    }
    void horasLocales() {
        QFETCH(QString, abierta);
        QFETCH(QString, cerrada);
        QFETCH(QString, apertura);
        QFETCH(QString, cierre);
        QFETCH(QString, duracion);
        QFETCH(QString, archivo);
        // The fetched column named cierre hides the function, hence the leading colons.
        qx::CierreCaja c = ::cierre();
        c.abiertaEn = utc(abierta.toLatin1().constData());
        c.cerradaEn = utc(cerrada.toLatin1().constData());
        // Makes sure the input really is in UTC; with local times the checks below would pass
        // without any conversion taking place.
        QCOMPARE(c.abiertaEn->timeSpec(), Qt::UTC);
        const QStringList l = leer(c);
        QVERIFY2(l.contains(QStringLiteral("Apertura: ") + apertura), qPrintable(l.join('\n')));
        QVERIFY2(l.contains(QStringLiteral("Cierre: ") + cierre), qPrintable(l.join('\n')));
        QVERIFY2(l.contains(QStringLiteral("Duracion: ") + duracion), qPrintable(l.join('\n')));
        QCOMPARE(qx::CierrePrinter::nombreArchivo(c), archivo);
        // The same closing read back from its row (local times) prints the same.
        qx::Json fila = {{"id", "c1"},
                         {"caja_id", "k1"},
                         {"abierta_en", abierta.toStdString()},
                         {"cerrada_en", cerrada.toStdString()}};
        // Only these four columns are filled in. Both times must be there, since the duration is
        // dereferenced below.
        const qx::CierreCaja leido = qx::CierreCaja::fromRow(fila);
        QCOMPARE(qx::CierrePrinter::nombreArchivo(leido), archivo);
        QCOMPARE(qx::CierrePrinter::duracionStr(*leido.duracion()), duracion);
    }

    // The printout goes to the print dialog under its file name; a cancelled dialog is
    // no failure; without a dialog the caller hears of it.
    void porElDialogo() {
        auto dlg = std::make_shared<DialogGrabado>();
        dlg->respuesta = false;
        esperar(impresora(dlg)->imprimir(cierre(), barLaPlaza()));
        QCOMPARE(dlg->abiertos, QStringList{QStringLiteral("cierre_20250131_2215.pdf")});
        // Here impresora() carries no dialog, and the exception has to come out through esperar to
        // the caller.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 esperar(impresora()->imprimir(cierre(), barLaPlaza())));
    }

    // The dialog opens on the documents printer (closings are among its documents) when
    // one is named, else on the ticket printer; never on the system's last choice (on a
    // print station, the kitchen's). Printers kept as PDF propose none.
    void impresoraDelRollo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("tipoDocs");
        QTest::addColumn<QString>("nombreDocs");
        QTest::addColumn<QString>("propuesta");
        QTest::newRow("impresora de tickets") << "termica"
                                              << "TM-T20"
                                              << "pdf"
                                              << ""
                                              << "TM-T20";
        // The ticket printer has a name, but the type "pdf" overrides it and nothing is proposed.
        QTest::newRow("recibos en PDF") << "pdf"
                                        << "TM-T20"
                                        << "pdf"
                                        << ""
                                        << "";
        QTest::newRow("sin impresora") << "termica"
                                       << ""
                                       << "normal"
                                       << ""
                                       << "";
        QTest::newRow("impresora de documentos") << "termica"
                                                 << "TM-T20"
                                                 << "normal"
                                                 << "Oficina"
                                                 << "Oficina";
        // The same override on the documents side: "Oficina" is ignored and the choice falls back
        // to the ticket printer.
        QTest::newRow("documentos en PDF") << "termica"
                                           << "TM-T20"
                                           << "pdf"
                                           << "Oficina"
                                           << "TM-T20";
        // A name made only of blanks counts as no name, so the ticket printer is proposed.
        QTest::newRow("documentos sin nombre") << "normal"
                                               << "TM-T20"
                                               << "normal"
                                               << "  "
                                               << "TM-T20";
    }
    void impresoraDelRollo() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(QString, tipoDocs);
        QFETCH(QString, nombreDocs);
        QFETCH(QString, propuesta);
        qx::TenantConfig c = barLaPlaza();
        c.impresoraTipo = tipo.toStdString();
        // An empty column stands for an unset name. The row with two blanks stays a set value,
        // which is what puts the blank-name case to the test.
        c.impresoraNombre = nombre.isEmpty() ? std::nullopt : std::optional(nombre.toStdString());
        c.impresoraDocumentosTipo = tipoDocs.toStdString();
        c.impresoraDocumentosNombre =
            nombreDocs.isEmpty() ? std::nullopt : std::optional(nombreDocs.toStdString());
        // Set in every row and expected in none, so picking the kitchen printer by mistake fails
        // the test.
        c.impresoraComandaNombre = "Cocina";
        auto dlg = std::make_shared<DialogGrabado>();
        esperar(impresora(dlg)->imprimir(cierre(), c));
        // Also checks that the dialog opened exactly once. When nothing is proposed, the expected
        // list holds one empty string and is not itself empty.
        QCOMPARE(dlg->propuestas, QStringList{propuesta});
    }
};

// Provides main and creates the application object before the tests run. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestCierrePrinter)
#include "test_cierre_printer.moc"

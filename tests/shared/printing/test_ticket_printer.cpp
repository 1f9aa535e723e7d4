// The receipt and the gift ticket: their figures (VAT breakdown in cents, amounts,
// quantities), what the printed page says for each kind of sale, and where a print goes
// for each printer setting.

#include "shared/models/desglose_iva.h"
#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/ticket_printer.h"
#include "support/soporte.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QTest>

using namespace qxtest::impresion;
using qxtest::esperar;
using Via = qx::EleccionImpresora::Via;

namespace {

// A cash sale of 12.35 with 20.00 handed over, at 21 % and 10 %, with its record.
qx::Ticket ventaTicketPrinter() {
    // The figures agree with one another: 3 × 1.50 + 1 × 7.85 = 12.35, and 20.00 − 12.35 = 7.65.
    // Many tests below copy this sale and change one thing, so a change here shifts the expected
    // VAT, total and change in several of them.
    qx::Ticket t;
    t.numero = "T2025/0007";
    // The fixed offset of one hour makes the expected "05/03/2025 09:41" independent of the time
    // zone of the machine that runs the tests.
    t.fechaHora = QDateTime(QDate(2025, 3, 5), QTime(9, 41), Qt::OffsetFromUTC, 3600);
    auto cafe = linea("Café con leche", 1.5, 3, 10);
    cafe.observacion = "Sin azúcar";
    cafe.opciones = {"Avena", "Grande"};
    t.lineas = {cafe, linea("Tostada", 7.85, 1, 21)};
    t.total = 12.35;
    t.metodoPago = "efectivo";
    t.efectivoEntregado = 20;
    t.cambio = 7.65;
    t.operadorNombre = "Ana";
    // A stored fingerprint is one condition for the VERI*FACTU line on the page; the "sin huella"
    // row resets it and expects the line to go.
    t.verifactu.huella = "ABCDEF";
    return t;
}

// The collaborators default to null because producing the PDF needs none of them. Tests that
// follow a print to its destination pass their own recorders and keep a pointer, so they can
// inspect afterwards what reached each one.
std::shared_ptr<qx::TicketPrinter>
impresoraTicketPrinter(std::shared_ptr<ImpresorasGrabadas> imp = {},
                       std::shared_ptr<DialogGrabado> dlg = {},
                       std::shared_ptr<CompartirGrabado> comp = {}) {
    qx::TicketPrinter::Entorno e;
    e.impresoras = imp;
    e.dialogo = dlg;
    e.compartir = comp;
    // Printed at the foot of the sale receipt, where the first receipt row looks for it.
    e.ajustes.webPie = QStringLiteral("quexal.example");
    return std::make_shared<qx::TicketPrinter>(e);
}

// Matches a whole line, so an expected line with extra text around it does not count. The helper
// below matches any fragment, which is the stricter choice when checking that something is absent.
bool tiene(const QStringList &lineas, const QString &linea) { return lineas.contains(linea); }
bool contiene(const QStringList &lineas, const QString &trozo) {
    for (const auto &l : lineas)
        if (l.contains(trozo)) return true;
    return false;
}

}  // namespace

using Grupos = std::vector<qx::GrupoIvaTicket>;
// These types travel as test data columns, which are stored as QVariant. The macro specialises a
// Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(std::vector<qx::LineaTicket>)
Q_DECLARE_METATYPE(Grupos)
Q_DECLARE_METATYPE(qx::Ticket)
Q_DECLARE_METATYPE(qx::TenantConfig)

class TestTicketPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // A skip raised in initTestCase skips the whole class: the tests read the pages back
        // through these external tools.
        if (!hayHerramientas())
            QSKIP("Faltan pdftotext, pdftoppm o zbarimg (poppler-utils, zbar-tools)");
    }

    void desglose_data() {
        QTest::addColumn<std::vector<qx::LineaTicket>>("lineas");
        QTest::addColumn<Grupos>("esperado");
        // Prices include VAT: 2 × 1.50 + 2.00 = 5.00, 5.00 / 1.21 = 4.132, so the base is 413
        // cents and the tax is the rest, 500 − 413 = 87. The lines give no rate, so they also rely
        // on the helper's default of 21.
        QTest::newRow("2 x 1.50 y 1 x 2.00 al 21")
            << std::vector{linea("a", 1.5, 2), linea("b", 2, 1)} << Grupos{{21, 413, 87}};
        // The 21 % line goes in first and its group must come out last: groups are ordered by
        // rate, not by appearance. 12.10 / 1.21 and 11.00 / 1.10 both give a base of exactly
        // 10.00.
        QTest::newRow("tipos en orden creciente")
            << std::vector{linea("a", 12.1, 1, 21), linea("b", 11, 1, 10)}
            << Grupos{{10, 1000, 100}, {21, 1000, 210}};
        QTest::newRow("al 0 la base es la suma")
            << std::vector{linea("a", 3.33, 3, 0)} << Grupos{{0, 999, 0}};
        // 1.155 / 1.10 = 1.05 exactly, 1.155 to cents is a half: away from zero, 1.16.
        QTest::newRow("mitad hacia arriba")
            << std::vector{linea("a", 1.155, 1, 10)} << Grupos{{10, 105, 11}};
        // Mirror of the previous row, so that a refund cancels its sale to the cent: −1.155
        // becomes −116 cents, the base is −105 and the tax −116 + 105 = −11.
        QTest::newRow("mitad negativa hacia abajo")
            << std::vector{linea("a", -1.155, 1, 10)} << Grupos{{10, -105, -11}};
        // 2.675 is stored as 2.67499999...: read as the decimal it stands for, 2.68.
        QTest::newRow("mitad binaria por debajo")
            << std::vector{linea("a", 2.675, 1, 0)} << Grupos{{0, 268, 0}};
        // Both lines must fall into a single group, and the base is rounded once on its sum: 2.00
        // / 1.21 = 1.653 gives 165. Rounding line by line would give 83 + 83 = 166.
        QTest::newRow("mismo tipo como entero o real")
            << std::vector{linea("a", 1, 1, 21.0), linea("b", 1, 1, 21)} << Grupos{{21, 165, 35}};
        QTest::newRow("sin lineas") << std::vector<qx::LineaTicket>{} << Grupos{};
    }
    void desglose() {
        QFETCH(std::vector<qx::LineaTicket>, lineas);
        QFETCH(Grupos, esperado);
        const auto r = qx::TicketPrinter::desgloseIva(lineas);
        // Sizes are compared first because a failed QCOMPARE leaves the function, which keeps the
        // loop from indexing past the end of the expected groups.
        QCOMPARE(r.size(), esperado.size());
        for (size_t i = 0; i < r.size(); ++i) {
            QCOMPARE(r[i].tipo, esperado[i].tipo);
            QCOMPARE(r[i].baseCent, esperado[i].baseCent);
            QCOMPARE(r[i].cuotaCent, esperado[i].cuotaCent);
        }
    }

    void formas_data() {
        // The formatters are called while the table is being built, so one test body that compares
        // two strings serves them all.
        QTest::addColumn<QString>("obtenido");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("miles") << qx::TicketPrinter::dinero(2345.5) << QStringLiteral("2.345,50 €");
        QTest::newRow("negativo") << qx::TicketPrinter::dinero(-3) << QStringLiteral("-3,00 €");
        // 1.005 has no exact binary form and is stored slightly below the half; it must still
        // round as the decimal that was written, to 1.01 and not 1.00.
        QTest::newRow("mitad") << qx::TicketPrinter::dinero(1.005) << QStringLiteral("1,01 €");
        QTest::newRow("cantidad entera") << qx::TicketPrinter::cantidad(3) << QStringLiteral("3");
        // A fractional quantity shows at least two decimals, hence "1,50" and not "1,5"; a whole
        // one, as in the row above, shows none.
        QTest::newRow("cantidad fraccion")
            << qx::TicketPrinter::cantidad(1.5) << QStringLiteral("1,50");
        QTest::newRow("cantidad cuarto")
            << qx::TicketPrinter::cantidad(0.25) << QStringLiteral("0,25");
        // The third decimal appears only when it carries something: 0.125 needs it, 0.25 does not.
        QTest::newRow("cantidad a peso")
            << qx::TicketPrinter::cantidad(0.125) << QStringLiteral("0,125");
        QTest::newRow("cantidad negativa a peso")
            << qx::TicketPrinter::cantidad(-0.105) << QStringLiteral("-0,105");
        // Quantities stop at three decimals: 1.2504 rounds to 1.250, and the trailing zero is then
        // dropped to leave two.
        QTest::newRow("cantidad de cuatro decimales")
            << qx::TicketPrinter::cantidad(1.2504) << QStringLiteral("1,25");
        // The arguments are price, quantity and line amount. The price gets as many decimals as it
        // takes for quantity × printed price to round to the amount; here 0.125 × 31.45 = 3.93125,
        // which is 3.93, so two suffice.
        QTest::newRow("precio que basta con dos")
            << qx::TicketPrinter::precioUnitario(31.45, 0.125, 3.93) << QStringLiteral("31,45 €");
        // With two decimals 3 × 1.23 = 3.69, and with three 3 × 1.235 = 3.705, which rounds to
        // 3.71. Only the fourth decimal reaches 3.70: 3 × 1.2345 = 3.7035.
        QTest::newRow("precio que pide cuatro")
            << qx::TicketPrinter::precioUnitario(1.2345, 3, 3.70) << QStringLiteral("1,2345 €");
        // 10 × 10.91 would be 109.10, one cent too many; 10 × 10.909 is exactly 109.09.
        QTest::newRow("precio que pide tres")
            << qx::TicketPrinter::precioUnitario(10.909, 10, 109.09) << QStringLiteral("10,909 €");
        // Half past midnight at +01:00 is still 28 February in UTC, so any conversion to UTC would
        // show up as a wrong day.
        QTest::newRow("fecha sin cambiar de zona")
            << qx::TicketPrinter::fechaHora(
                   QDateTime(QDate(2025, 3, 1), QTime(0, 30), Qt::OffsetFromUTC, 3600))
            << QStringLiteral("01/03/2025 00:30");
        QTest::newRow("archivo") << qx::TicketPrinter::nombreArchivo("T2025/0007")
                                 << QStringLiteral("ticket_T2025-0007.pdf");
        QTest::newRow("archivo sin barra")
            << qx::TicketPrinter::nombreArchivo("42") << QStringLiteral("ticket_42.pdf");
        // The series is free text and ends up in a file name: each slash becomes a hyphen, a
        // double dot shrinks to one, and the semicolon becomes an underscore, while the space
        // stays. No path separator survives.
        QTest::newRow("serie con texto libre")
            << qx::TicketPrinter::nombreArchivo("Barra 1/../../x;rm")
            << QStringLiteral("ticket_Barra 1-.-.-x_rm.pdf");
    }
    void formas() {
        QFETCH(QString, obtenido);
        QFETCH(QString, esperado);
        QCOMPARE(obtenido, esperado);
    }

    // Printer choice: exact names only; a configured printer that is missing never sends
    // the receipt to another printer.
    void eleccion_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");  // "-" for none
        QTest::addColumn<bool>("listadas");
        QTest::addColumn<int>("via");
        QTest::addColumn<QString>("impresora");
        QTest::addColumn<QString>("aviso");
        const QString nf = QStringLiteral("Impresora «%1» no encontrada");
        // The type decides before the name: with "pdf" the receipt is shared even though the named
        // printer is installed.
        QTest::newRow("pdf con nombre") << "pdf"
                                        << "Tiquets" << true << int(Via::Compartir) << ""
                                        << "";
        QTest::newRow("termica exacta") << "termica"
                                        << "Tiquets" << true << int(Via::Directa) << "Tiquets"
                                        << "";
        QTest::newRow("normal exacta") << "normal"
                                       << "Oficina" << true << int(Via::Directa) << "Oficina"
                                       << "";
        // Differs from the installed "Tiquets" only in its first letter, and that is enough to
        // count as missing.
        QTest::newRow("otra mayuscula")
            << "termica"
            << "tiquets" << true << int(Via::Dialogo) << "" << nf.arg("tiquets");
        QTest::newRow("desconocida")
            << "termica"
            << "Barra" << true << int(Via::Dialogo) << "" << nf.arg("Barra");
        // The name would match, but there is no list to check it against. That is treated as not
        // found, with the same notice, instead of printing blind.
        QTest::newRow("sin lista")
            << "termica"
            << "Tiquets" << false << int(Via::Dialogo) << "" << nf.arg("Tiquets");
        // With no printer configured, opening the dialog is the normal path and not a failure, so
        // there is no notice. The next row expects the same from a name that is absent altogether.
        QTest::newRow("nombre vacio") << "normal"
                                      << "" << true << int(Via::Dialogo) << ""
                                      << "";
        QTest::newRow("sin nombre") << "termica"
                                    << "-" << true << int(Via::Dialogo) << ""
                                    << "";
    }
    void eleccion() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(bool, listadas);
        QFETCH(int, via);
        QFETCH(QString, impresora);
        QFETCH(QString, aviso);
        // "Oficina" comes first and is the one flagged true, so falling back to the first or the
        // flagged printer would show up in the rows where the name is not found.
        const std::vector<qx::ImpresoraSistema> instaladas{{QStringLiteral("Oficina"), true},
                                                           {QStringLiteral("Tiquets"), false}};
        std::optional<std::string> n;
        // A QString column cannot carry "no value", so "-" stands for it here; an empty string is
        // passed on as a name that is set but empty, which is a separate case.
        if (nombre != QLatin1String("-")) n = nombre.toStdString();
        // The list goes in as a pointer so that null can say "could not be listed", which differs
        // from a list with no printers in it.
        const auto e =
            qx::TicketPrinter::elegir(tipo.toStdString(), n, listadas ? &instaladas : nullptr);
        QCOMPARE(int(e.via), via);
        QCOMPARE(e.impresora, impresora);
        QCOMPARE(e.aviso, aviso);
    }

    // The printed receipt, as pdftotext reads it, for each kind of sale.
    void recibo_data() {
        QTest::addColumn<qx::Ticket>("ticket");
        QTest::addColumn<qx::TenantConfig>("config");
        QTest::addColumn<QStringList>("lineas");    // whole lines that must be there
        QTest::addColumn<QStringList>("ausentes");  // pieces that must not
        const QStringList cabecera{"Bar La Plaza",
                                   "CIF/NIF: B98765430",
                                   "Calle Mayor 3, 46001, Valencia",
                                   "Tel: 963000000",
                                   "T2025/0007",
                                   "05/03/2025 09:41",
                                   "Artículo Ud P/u Total",
                                   "Tipo Base imp. Cuota IVA"};
        {
            // The VAT rows come from 4.50 / 1.10 = 4.09 with 0.41 left over, and 7.85 / 1.21 =
            // 6.49 with 1.36 left over; the four add up to 12.35. The order of this list does not
            // matter, since the lines are looked up one by one.
            QStringList l = cabecera;
            l << "Café con leche 3 1,50 € 4,50 €"
              << "Sin azúcar"
              << "Avena · Grande"
              << "IVA 10% incl."
              << "Tostada 1 7,85 € 7,85 €"
              << "IVA 21% incl."
              << "10% 4,09 € 0,41 €"
              << "21% 6,49 € 1,36 €"
              << "Entregado 20,00 €"
              << "Cambio 7,65 €"
              << "TOTAL 12,35 €"
              << "Efectivo"
              << "Le atendio: Ana"
              << "VERI*FACTU - Factura verificable en la AEAT"
              << "Gracias por su visita!"
              << "Quexal · quexal.example";
            QTest::newRow("efectivo con cambio")
                << ventaTicketPrinter() << barLaPlaza() << l << QStringList{"Abono"};
        }
        {
            qx::Ticket t = ventaTicketPrinter();
            t.metodoPago = "tarjeta";
            t.efectivoEntregado = 0;
            t.cambio = 0;
            QTest::newRow("tarjeta") << t << barLaPlaza() << QStringList{"Tarjeta", "TOTAL 12,35 €"}
                                     << QStringList{"Entregado", "Cambio"};
        }
        for (const auto &[clave, texto] :
             {std::pair{"transferencia", "Transferencia"}, std::pair{"cheque", "Cheque"}}) {
            // A method by its label; a key of an old row that names none, capitalised.
            qx::Ticket t = ventaTicketPrinter();
            t.metodoPago = clave;
            QTest::newRow(clave) << t << barLaPlaza() << QStringList{texto, "TOTAL 12,35 €"}
                                 << QStringList{"Entregado", "Cambio"};
        }
        {
            // The change of 7.65 is left in place on purpose: without an amount handed over,
            // neither figure may be printed.
            qx::Ticket t = ventaTicketPrinter();
            t.efectivoEntregado = 0;
            QTest::newRow("efectivo sin entregado") << t << barLaPlaza() << QStringList{"Efectivo"}
                                                    << QStringList{"Entregado", "Cambio"};
        }
        {
            // The price changes sign and the quantity stays positive, which is what the line
            // "Tostada 1 -7,85 €" shows. The 20.00 handed over and the cash method are still in
            // the data, yet the page must say "Abono" and leave them out.
            qx::Ticket t = ventaTicketPrinter();
            t.numero = "R2025/0001";
            t.verifactu.esRectificativa = true;
            for (auto &l : t.lineas) l.precio = -l.precio;
            t.total = -12.35;
            QTest::newRow("rectificativa")
                << t << barLaPlaza()
                << QStringList{"Abono", "TOTAL -12,35 €", "10% -4,09 € -0,41 €",
                               "Tostada 1 -7,85 € -7,85 €"}
                << QStringList{"Entregado", "Efectivo"};
        }
        {
            // An empty operator name drops its whole line, and a configured message replaces the
            // default thanks instead of being added to it.
            qx::Ticket t = ventaTicketPrinter();
            t.verifactu.huella.reset();
            t.operadorNombre = "";
            qx::TenantConfig c = barLaPlaza();
            c.mensajeTicket = "Vuelve pronto";
            QTest::newRow("sin huella") << t << c << QStringList{"Vuelve pronto"}
                                        << QStringList{"VERI*FACTU", "Le atendio", "Gracias"};
        }
        {
            // The fingerprint is still there, but without a tax number the VERI*FACTU line must
            // not appear. The labels "CIF/NIF:" and "Tel:" stay with nothing after them, the
            // address line goes, and an empty message falls back to the default one.
            qx::TenantConfig c = barLaPlaza();
            c.cif = "";
            c.telefono = "";
            c.direccion.reset();
            c.cp.reset();
            c.poblacion.reset();
            c.mensajeTicket = "";
            QTest::newRow("cif vacio") << ventaTicketPrinter() << c
                                       << QStringList{"CIF/NIF:", "Tel:", "Gracias por su visita!"}
                                       << QStringList{"VERI*FACTU", "Valencia"};
        }
    }
    void recibo() {
        QFETCH(qx::Ticket, ticket);
        QFETCH(qx::TenantConfig, config);
        QFETCH(QStringList, lineas);
        QFETCH(QStringList, ausentes);
        // The printer is a temporary, kept alive until the end of this full expression; waiting
        // for the result inside it means the printer outlives the work.
        const QByteArray pdf = esperar(impresoraTicketPrinter()->generarPdfBytes(ticket, config));
        const QStringList texto = textoPdf(pdf);
        for (const QString &l : lineas)
            QVERIFY2(tiene(texto, l), qPrintable(l + " en:\n" + texto.join('\n')));
        for (const QString &a : ausentes) QVERIFY2(!contiene(texto, a), qPrintable(a));
        // The VAT table comes before the total, the lines before the VAT table.
        QVERIFY(texto.indexOf(QStringLiteral("Tipo Base imp. Cuota IVA")) >
                texto.indexOf(QStringLiteral("IVA 21% incl.")));
    }

    // Awkward lines: every printed line's quantity × unit price is its amount to the cent,
    // and the amounts add up to the printed TOTAL.
    void lineasQueCuadran_data() {
        QTest::addColumn<std::vector<qx::LineaTicket>>("lineas");
        // Weighed quantities leave fractions of a cent: 31.45 × 0.125 = 3.93125 is printed as
        // 3.93, and 3.49 × 0.333 = 1.16217 as 1.16. With 2 × 0.105 = 0.21 the TOTAL has to be
        // 5.30, the sum of the rounded amounts.
        QTest::newRow("a peso") << std::vector{linea("Jamón", 31.45, 0.125, 10),
                                               linea("Tornillos", 2, 0.105),
                                               linea("Aceitunas", 3.49, 0.333, 10)};
        QTest::newRow("precio de cuatro decimales")
            << std::vector{linea("Recarga", 1.2345, 3), linea("Café", 1.2, 3, 10)};
        // The same rules below zero: −3.93 and −0.35 × 3 = −1.05 add up to −4.98.
        QTest::newRow("rectificativo")
            << std::vector{linea("Jamón", -31.45, 0.125, 10), linea("Pan", -0.35, 3, 4)};
    }
    void lineasQueCuadran() {
        QFETCH(std::vector<qx::LineaTicket>, lineas);
        qx::Ticket t = ventaTicketPrinter();
        t.lineas = lineas;
        // The total comes from the shared breakdown and is not written by hand, so the test checks
        // that the printed amounts agree with the code that computes totals.
        t.total = qx::DesgloseIva::deTicket(lineas).total;
        t.verifactu.esRectificativa = t.total < 0;
        const QStringList texto =
            textoPdf(esperar(impresoraTicketPrinter()->generarPdfBytes(t, barLaPlaza())));
        // Captures name, quantity, unit price and amount. The quantity has no euro sign after it,
        // which keeps out the rows of the VAT table: in "10% 4,09 € 0,41 €" both figures have one.
        // The unit price may carry up to four decimals, the amount exactly two.
        static const QRegularExpression fila(
            "^(.+) (-?\\d+(?:,\\d{2,3})?) (-?[\\d.]*\\d,\\d{2,4}) € (-?[\\d.]*\\d,\\d{2}) €$");
        long long suma = 0;
        int filas = 0;
        for (const QString &l : texto) {
            const auto m = fila.match(l);
            if (!m.hasMatch()) continue;
            ++filas;
            // Works on the figures as printed, not on the ticket's doubles, because the customer
            // can only multiply what is on the paper.
            QVERIFY2(lineaCuadra(QString(m.captured(2)).replace(QLatin1Char(','), QLatin1Char('.')),
                                 m.captured(3), m.captured(4)),
                     qPrintable(l));
            // Adds in whole cents, so the sum picks up no binary error of its own.
            suma += unidadesImpresas(m.captured(4), 2, true);
        }
        // Without this count, a change of layout that stopped the pattern from matching would
        // leave the loop with nothing to check.
        QCOMPARE(filas, int(lineas.size()));
        QVERIFY2(tiene(texto, "TOTAL " + qx::TicketPrinter::dinero(t.total)),
                 qPrintable(texto.join('\n')));
        // The total is a double and times 100 may land just beside the whole number, so it is
        // rounded and not truncated.
        QCOMPARE(suma, qRound64(t.total * 100));
    }

    // A rectifying receipt says so and names the ticket it rectifies, its date and the
    // reason on the record, and keeps the modifiers; a reprint is marked as a copy.
    void rectificativoYCopia() {
        qx::Ticket r = ventaTicketPrinter();
        r.numero = "T2025/0009";
        r.verifactu.esRectificativa = true;
        r.observaciones = "Ticket rectificativo de ticket Nº: T2025/0007";
        for (auto &l : r.lineas) l.precio = -l.precio;
        r.total = -12.35;
        // The labels travel apart from the ticket: the number and date of the rectified ticket are
        // passed in here, while the reason is taken from the ticket's own remarks.
        qx::TicketPrinter::Rotulos rotulos;
        rotulos.rectificadoNumero = "T2025/0007";
        rotulos.rectificadoFecha =
            QDateTime(QDate(2025, 3, 5), QTime(9, 41), Qt::OffsetFromUTC, 3600);
        auto imp = impresoraTicketPrinter();
        QStringList texto = textoPdf(esperar(imp->generarPdfBytes(r, barLaPlaza(), rotulos)));
        // Long sentences wrap on the narrow roll, so they are searched for in the lines joined by
        // spaces; the short headings are still matched as whole lines.
        const QString todo = texto.join(' ');
        QVERIFY2(tiene(texto, "TICKET RECTIFICATIVO"), qPrintable(todo));
        QVERIFY2(todo.contains("Rectifica al ticket T2025/0007 del 05/03/2025 09:41"),
                 qPrintable(todo));
        // (pdftotext's text is normalised: "º" reads "o".)
        QVERIFY2(todo.contains("Motivo: Ticket rectificativo de ticket No: T2025/0007"),
                 qPrintable(todo));
        QVERIFY(tiene(texto, "Avena · Grande"));
        QVERIFY(!contiene(texto, "COPIA"));

        // The same labels with the copy mark added: the two headings must appear together, neither
        // replacing the other.
        rotulos.copia = true;
        texto = textoPdf(esperar(imp->generarPdfBytes(r, barLaPlaza(), rotulos)));
        QVERIFY(tiene(texto, "COPIA"));
        QVERIFY(tiene(texto, "TICKET RECTIFICATIVO"));
        // A copy of an ordinary sale: the mark alone must not turn it into a rectifying receipt,
        // and the payment method is still printed.
        qx::TicketPrinter::Rotulos copia;
        copia.copia = true;
        texto = textoPdf(esperar(imp->generarPdfBytes(ventaTicketPrinter(), barLaPlaza(), copia)));
        QVERIFY(tiene(texto, "COPIA"));
        QVERIFY(!contiene(texto, "RECTIFICATIVO"));
        QVERIFY(tiene(texto, "Efectivo"));
    }

    void qrDelRecibo() {
        auto imp = impresoraTicketPrinter();
        qx::Ticket t = ventaTicketPrinter();
        // The environment stored with the ticket selects the host of the verification link.
        t.verifactu.entorno = "preproduccion";
        const QByteArray pdf = esperar(imp->generarPdfBytes(t, barLaPlaza()));
        // The slash in the number must be escaped as %2F, the date uses hyphens with the day
        // first, and the amount takes a decimal point, unlike the comma on the printed page.
        const QString enlace = QStringLiteral(
            "https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR?nif=B98765430&numserie=T2025%2F0007"
            "&fecha=05-03-2025&importe=12.35");
        QCOMPARE(imp->enlaceQr(t, barLaPlaza()), enlace);
        // Read back from the rendered page, so the code must be legible as well as correct;
        // comparing whole lists also requires that it is the only one.
        QCOMPARE(qrDelPdf(pdf), QStringList{enlace});
    }

    // One page, 72.1 mm wide, as tall as the content: more lines make it taller by the
    // height of their blocks only.
    void paginaDelRollo() {
        auto imp = impresoraTicketPrinter();
        qx::Ticket corto = ventaTicketPrinter();
        qx::Ticket largo = ventaTicketPrinter();
        // The added lines have no modifiers and use the 10 % rate already on the ticket, so the
        // VAT table gains no row and the extra height comes from the lines alone.
        for (int i = 0; i < 30; ++i) largo.lineas.push_back(linea("Agua", 1, 1, 10));
        const auto a = esperar(imp->generar(corto, barLaPlaza()));
        const auto b = esperar(imp->generar(largo, barLaPlaza()));
        QCOMPARE(a.modelo->paginas(), 1);
        QCOMPARE(b.modelo->paginas(), 1);
        QCOMPARE(a.modelo->tamanoPagina(0).width(), qx::impresion::PoliticaRollo::kAncho);
        // Everything else on the two receipts is the same, so the difference in height divided by
        // the 30 added lines is the height of one, in points.
        const double porLinea =
            (b.modelo->tamanoPagina(0).height() - a.modelo->tamanoPagina(0).height()) / 30;
        QVERIFY2(porLinea > 20 && porLinea < 40, qPrintable(QString::number(porLinea)));
        // The file is opened again with an independent reader, to check that the page size written
        // in the PDF is the one the layout computed, within a point.
        QPdfDocument doc;
        QBuffer buffer;
        buffer.setData(b.pdf);
        buffer.open(QIODevice::ReadOnly);
        doc.load(&buffer);
        QCOMPARE(doc.pageCount(), 1);
        QVERIFY(qAbs(doc.pagePointSize(0).height() - b.modelo->tamanoPagina(0).height()) < 1);
        QVERIFY(qAbs(doc.pagePointSize(0).width() - qx::impresion::PoliticaRollo::kAncho) < 1);
    }

    void regalo() {
        auto imp = impresoraTicketPrinter();
        // The prices are filled in so that the test can prove they are left out: no euro sign may
        // appear anywhere on the gift ticket.
        auto camiseta = linea("Camiseta", 20, 2);
        camiseta.opciones = {"Talla M", "Azul"};
        auto cinta = linea("Cinta", 3, 0.5);
        cinta.observacion = "Roja";
        qx::TenantConfig c = barLaPlaza();
        c.mensajeTicketRegalo = "";
        const QStringList texto =
            textoPdf(esperar(imp->generarPdfBytesRegalo({camiseta, cinta}, c)));
        // The modifiers are printed in two forms: in brackets and separated by commas in the
        // voucher box, and on their own line with a middle dot in the table. Half a unit follows
        // the quantity format of the receipt, "0,50".
        for (const QString l :
             {"Bar La Plaza", "TICKET REGALO", "Vale por:", "Camiseta (Talla M, Azul)",
              "Camiseta 2", "Talla M · Azul", "Cinta 0,50", "Roja", "Artículo Ud"})
            QVERIFY2(tiene(texto, l), qPrintable(l + " en:\n" + texto.join('\n')));
        // The default message, wrapped over two lines.
        QVERIFY(texto.join(' ').endsWith(
            QStringLiteral("¡Este regalo ha sido elegido especialmente para ti!")));
        for (const QString a : {"€", "B98765430", "T2025", "Quexal", "IVA"})
            QVERIFY2(!contiene(texto, a), qPrintable(a));
        // An empty list still prints both boxes, the header and the message.
        const QStringList vacio = textoPdf(esperar(imp->generarPdfBytesRegalo({}, barLaPlaza())));
        for (const QString l : {"TICKET REGALO", "Vale por:", "Artículo Ud"})
            QVERIFY(tiene(vacio, l));
    }

    // Where a print goes: the receipt's file name as job name, the result to the caller.
    void imprimir_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("listarFalla");
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<bool>("imprimirFalla");
        QTest::addColumn<QString>("directa");  // the printer the job went to, "" for none
        QTest::addColumn<bool>("dialogo");
        QTest::addColumn<bool>("impreso");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("directa aceptada")
            << "termica"
            << "Tiquets" << false << true << false << "Tiquets" << false << true << "";
        // The job did reach the printer and was refused, so no dialog opens; the caller gets a
        // failure and a notice that invites another try.
        QTest::newRow("directa rechazada")
            << "termica"
            << "Tiquets" << false << false << false << "Tiquets" << false << false
            << "No se pudo imprimir en «Tiquets». Puedes volver a imprimirlo.";
        // Here the call itself fails and no job is recorded, so the dialog takes over. The result
        // counts as printed, but the notice still tells what happened to the configured printer.
        QTest::newRow("error directo abre dialogo")
            << "normal"
            << "Tiquets" << false << true << true << "" << true << true
            << "No se pudo imprimir en «Tiquets»";
        QTest::newRow("no instalada: dialogo, nunca la predeterminada")
            << "termica"
            << "Barra" << false << true << false << "" << true << true
            << "Impresora «Barra» no encontrada";
        // A failure to list the printers must not abort the print: it ends like a printer that is
        // not found, although "Tiquets" would have been there.
        QTest::newRow("listar falla") << "termica"
                                      << "Tiquets" << true << true << false << "" << true << true
                                      << "Impresora «Tiquets» no encontrada";
        QTest::newRow("sin nombre") << "normal"
                                    << "" << false << true << false << "" << true << true << "";
    }
    void imprimir() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(bool, listarFalla);
        QFETCH(bool, respuesta);
        QFETCH(bool, imprimirFalla);
        QFETCH(QString, directa);
        QFETCH(bool, dialogo);
        QFETCH(bool, impreso);
        QFETCH(QString, aviso);
        auto imp = std::make_shared<ImpresorasGrabadas>();
        imp->instaladas = {{QStringLiteral("Oficina"), true}, {QStringLiteral("Tiquets"), false}};
        imp->listarFalla = listarFalla;
        imp->respuesta = respuesta;
        imp->imprimirFalla = imprimirFalla;
        auto dlg = std::make_shared<DialogGrabado>();
        auto comp = std::make_shared<CompartirGrabado>();
        qx::TenantConfig c = barLaPlaza();
        c.impresoraTipo = tipo.toStdString();
        c.impresoraNombre = nombre.toStdString();
        const auto r =
            esperar(impresoraTicketPrinter(imp, dlg, comp)->imprimir(ventaTicketPrinter(), c));
        QCOMPARE(r.impreso, impreso);
        QCOMPARE(r.aviso, aviso);
        // Checked before looking at the first job, since a failed comparison returns and the index
        // below is then never reached on an empty list.
        QCOMPARE(imp->trabajos.size(), size_t(directa.isEmpty() ? 0 : 1));
        if (!directa.isEmpty()) {
            QCOMPARE(imp->trabajos[0].impresora, directa);
            QCOMPARE(imp->trabajos[0].nombre, QStringLiteral("ticket_T2025-0007.pdf"));
            QVERIFY(imp->trabajos[0].datos.startsWith("%PDF"));
        }
        QCOMPARE(dlg->abiertos,
                 dialogo ? QStringList{QStringLiteral("ticket_T2025-0007.pdf")} : QStringList{});
        // None of these rows uses the "pdf" type, so nothing may be shared, not even when the
        // direct print fails.
        QVERIFY(comp->nombres.isEmpty());
    }

    void compartirYRegaloPorPdf() {
        auto imp = std::make_shared<ImpresorasGrabadas>();
        // The named printer is installed, so the empty job list at the end shows that the "pdf"
        // type alone kept the receipt away from it.
        imp->instaladas = {{QStringLiteral("Tiquets"), true}};
        auto dlg = std::make_shared<DialogGrabado>();
        auto comp = std::make_shared<CompartirGrabado>();
        qx::TenantConfig c = barLaPlaza();
        c.impresoraTipo = "pdf";
        c.impresoraNombre = "Tiquets";
        auto p = impresoraTicketPrinter(imp, dlg, comp);
        const auto r = esperar(p->imprimir(ventaTicketPrinter(), c));
        QCOMPARE(int(r.via), int(Via::Compartir));
        QCOMPARE(r.archivo, QStringLiteral("/compartidos/ticket_T2025-0007.pdf"));
        // The gift ticket follows the same printer setting as the receipt. It is given no ticket
        // number, so its file name is fixed.
        esperar(p->imprimirRegalo({linea("Camiseta", 20, 1)}, c));
        QCOMPARE(comp->nombres, (QStringList{"ticket_T2025-0007.pdf", "ticket_regalo.pdf"}));
        QVERIFY(comp->ultimo.startsWith("%PDF"));
        QVERIFY(imp->trabajos.empty());
        QVERIFY(dlg->abiertos.isEmpty());
    }

    // "Tiquets" is missing, which calls for the dialog, and there is none. The print must end as
    // not printed with its notice kept, and the installed "Oficina" must receive nothing.
    void sinDialogoNoSeImprime() {
        auto imp = std::make_shared<ImpresorasGrabadas>();
        imp->instaladas = {{QStringLiteral("Oficina"), true}};
        qx::TenantConfig c = barLaPlaza();
        c.impresoraTipo = "termica";
        c.impresoraNombre = "Tiquets";
        const auto r = esperar(
            impresoraTicketPrinter(imp, nullptr, nullptr)->imprimir(ventaTicketPrinter(), c));
        QVERIFY(!r.impreso);
        QCOMPARE(r.aviso, QStringLiteral("Impresora «Tiquets» no encontrada"));
        QVERIFY(imp->trabajos.empty());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// here, after the definition.
QTEST_MAIN(TestTicketPrinter)
#include "test_ticket_printer.moc"

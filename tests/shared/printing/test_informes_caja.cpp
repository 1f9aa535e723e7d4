// The A4 ticket and closing reports: grouping by payment method, the figures of the
// summary box, states and shift texts, local times around a daylight-saving change, and
// long reports flowing over pages that each repeat the header and count the pages.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/informes_caja.h"
#include "support/reloj_instalado.h"

#include "core/util/fechas.h"

#include <QTest>

using namespace qxtest::impresion;
using qx::informes::labelMetodo;

namespace {

// Takes a well-formed ISO date: the result is dereferenced unchecked. The tests give instants in
// UTC and expect the reports to show them in Madrid time.
QDateTime utcInformesCaja(const char *iso) { return *qx::leerFechaIso(iso); }

// Builds a ticket from its number: 1 gives "T2025/0001" at 08:42 UTC, one minute after the base
// time, which is 09:42 in Madrid in March. Each line carries the full total as its price, so with
// two lines they add up to twice the total; the reports are expected to use the ticket's total and
// merely count the lines.
qx::Ticket ticket(int n, std::string metodo, double total, int lineas = 1) {
    qx::Ticket t;
    t.numero = QStringLiteral("T2025/%1").arg(n, 4, 10, QLatin1Char('0')).toStdString();
    t.fechaHora = utcInformesCaja("2025-03-05T08:41:00Z").addSecs(n * 60);
    t.metodoPago = std::move(metodo);
    t.total = total;
    for (int i = 0; i < lineas; ++i) t.lineas.push_back(linea("Café", total, 1));
    return t;
}

// Looks for a fragment inside a line, case-sensitively. Where a test uses contains() on the list
// instead, the whole line has to match.
bool alguna(const QStringList &l, const QString &fragmento) {
    return std::any_of(l.begin(), l.end(), [&](const QString &x) { return x.contains(fragmento); });
}

}  // namespace

// Checks the report helpers directly and the two PDF generators through their output: each PDF is
// turned back into lines of text per page and compared with what a reader would see. The fixed
// time zone and the installed clock make those lines the same on whatever machine and day the
// tests run.
class TestInformesCaja : public QObject {
    Q_OBJECT

    std::optional<qxtest::RelojInstalado> reloj;

private Q_SLOTS:
    void initTestCase() {
        // Set before any local time is worked out, since the expected texts hold Madrid hours and
        // its daylight-saving changes.
        qputenv("TZ", "Europe/Madrid");
        // A skip here skips the whole class, including the tests that read no PDF.
        if (!hayHerramientas()) QSKIP("Faltan pdftotext, pdftoppm o zbarimg");
    }
    // 16:05 UTC is 18:05 in Madrid in July, the generation time expected in the ticket report's
    // header.
    void init() { reloj.emplace(utcInformesCaja("2025-07-01T16:05:00Z")); }
    // Destroys the clock after each test, so that the next init() starts with none in place.
    void cleanup() { reloj.reset(); }

    void etiquetasDeMetodo_data() {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("etiqueta");
        QTest::newRow("efectivo") << "efectivo"
                                  << "Efectivo";
        QTest::newRow("tarjeta") << "tarjeta"
                                 << "Tarjeta";
        QTest::newRow("bizum") << "bizum"
                               << "Bizum";
        QTest::newRow("transferencia") << "transferencia"
                                       << "Transferencia";
        QTest::newRow("otros") << "otros"
                               << "Otros";
        // A method outside the known keys is its own label, unchanged.
        QTest::newRow("otra") << "vale regalo"
                              << "vale regalo";
        // An empty method has a label of its own here, while its group is called "Otros"; the
        // short ticket report shows both texts.
        QTest::newRow("vacia") << ""
                               << "Sin método";
    }
    void etiquetasDeMetodo() {
        QFETCH(QString, clave);
        QFETCH(QString, etiqueta);
        QCOMPARE(labelMetodo(clave.toStdString()), etiqueta);
    }

    // Groups: the four known methods first, then the others in order of appearance;
    // blanks around a method are not part of it; an empty method is "otros".
    void grupos() {
        // The order is mixed on purpose: "efectivo" comes fifth yet must lead, and "vale" comes
        // first yet must follow the known methods.
        const std::vector<qx::Ticket> t = {ticket(1, "vale", 1),     ticket(2, "tarjeta", 2),
                                           ticket(3, " bizum ", 3),  ticket(4, "", 4),
                                           ticket(5, "efectivo", 5), ticket(6, "bizum", 6),
                                           ticket(7, "tarjeta", 7)};
        QStringList leido;
        for (const auto &[clave, indices] : qx::informes::gruposPorMetodo(t)) {
            QStringList i;
            // The groups hold positions from 0; adding 1 gives the ticket's number as written in
            // the table above.
            for (size_t k : indices) i << QString::number(k + 1);
            leido << QString::fromStdString(clave) + QLatin1Char(':') + i.join(',');
        }
        // There is no "transferencia" entry: a known method without tickets gets no group. "vale"
        // precedes "otros" because ticket 1 comes before ticket 4.
        QCOMPARE(leido,
                 (QStringList{"efectivo:5", "tarjeta:2,7", "bizum:3,6", "vale:1", "otros:4"}));
    }

    void estados_data() {
        QTest::addColumn<int>("estado");
        QTest::addColumn<double>("total");
        QTest::addColumn<QString>("texto");
        QTest::newRow("cobrado") << int(qx::EstadoTicket::cobrado) << 5.0 << "Cobrado";
        // A negative total turns a collected ticket into a refund.
        QTest::newRow("abono") << int(qx::EstadoTicket::cobrado) << -12.0 << "Rectificativo";
        QTest::newRow("rectificado") << int(qx::EstadoTicket::rectificado) << 5.0 << "Rectificado";
        // The sign matters only for collected tickets: a cancelled one keeps its own text even
        // below zero.
        QTest::newRow("anulado negativo") << int(qx::EstadoTicket::anulado) << -3.0 << "Anulado";
    }
    void estados() {
        QFETCH(int, estado);
        QFETCH(double, total);
        QFETCH(QString, texto);
        qx::Ticket t = ticket(1, "efectivo", total);
        t.estado = qx::EstadoTicket(estado);
        QCOMPARE(qx::informes::estadoTicket(t), texto);
    }

    // The shift text in local time, across both daylight-saving changes.
    void turnos_data() {
        QTest::addColumn<QString>("abierta");
        QTest::addColumn<QString>("cerrada");
        QTest::addColumn<QString>("turno");
        // Under an hour the text leaves the hours out; from one hour on it keeps the minutes even
        // when they are 0, as in the spring row.
        QTest::newRow("invierno") << "2025-01-31T07:00:00Z"
                                  << "2025-01-31T07:45:00Z"
                                  << "08:00 - 08:45 (45min)";
        QTest::newRow("verano") << "2025-07-01T06:00:00Z"
                                << "2025-07-01T08:05:00Z"
                                << "08:00 - 10:05 (2h 5min)";
        // The clock jumps from 02:00 to 03:00 between the two instants, so the wall times lie two
        // hours apart although one hour has passed. The duration has to come from the instants,
        // not from the displayed times.
        QTest::newRow("primavera") << "2025-03-30T00:30:00Z"
                                   << "2025-03-30T01:30:00Z"
                                   << "01:30 - 03:30 (1h 0min)";
        // Here the hour from 02:00 to 03:00 happens twice: 00:30 UTC and 01:30 UTC both read
        // 02:30, and a difference of wall times would give 0 minutes.
        QTest::newRow("otono") << "2025-10-26T00:30:00Z"
                               << "2025-10-26T01:30:00Z"
                               << "02:30 - 02:30 (1h 0min)";
        QTest::newRow("sin cierre") << "2025-01-31T07:00:00Z"
                                    << ""
                                    << "-";
    }
    void turnos() {
        QFETCH(QString, abierta);
        QFETCH(QString, cerrada);
        QFETCH(QString, turno);
        qx::CierreCaja c;
        c.abiertaEn = utcInformesCaja(abierta.toLatin1().constData());
        // An empty column means a shift still open, so the closing time stays unset; the empty
        // text must not reach the date reader, whose result is dereferenced.
        if (!cerrada.isEmpty()) c.cerradaEn = utcInformesCaja(cerrada.toLatin1().constData());
        QCOMPARE(qx::informes::textoTurno(c), turno);
    }

    // One page: the figures count exact methods only, the bizum ticket with blanks sits
    // in the Bizum group but not in its figure, card sales cancelling out show no figure,
    // the refund is in every sum, the empty method is "Otros"; times are local.
    void informeDeTicketsCorto() {
        // The amounts add up to 10.50 + 12 - 12 + 4 + 3 = 17.50. The first ticket has two lines,
        // to tell the line count from the ticket count.
        std::vector<qx::Ticket> t = {ticket(1, "efectivo", 10.5, 2), ticket(2, "tarjeta", 12),
                                     ticket(3, "tarjeta", -12), ticket(4, " bizum ", 4),
                                     ticket(5, "", 3)};
        t[1].fechaHora = utcInformesCaja("2025-03-30T00:30:00Z");  // 01:30 in Madrid
        t[2].fechaHora = utcInformesCaja("2025-03-30T01:30:00Z");  // 03:30, after the change
        const QByteArray pdf =
            qx::generarTicketsPdf(QStringLiteral("Bar La Plaza"), t, QStringLiteral("Marzo 2025"));
        const auto paginas = textoPorPagina(pdf);
        // Stops the test before the index below when there is no page at all.
        QCOMPARE(paginas.size(), 1);
        const QStringList l = paginas[0];
        const QString todo = l.join('\n');
        // value(0) gives an empty text for an empty page, so the check fails with its message
        // instead of reading out of range.
        QVERIFY2(l.value(0).startsWith(QStringLiteral("Informe de Tickets")), qPrintable(todo));
        QVERIFY(alguna(l, QStringLiteral("Bar La Plaza · Marzo 2025")));
        QVERIFY(alguna(l, QStringLiteral("01/07/2025 18:05")));  // generated, local summer time
        // Figures: total 17.50 (refund included), 5 tickets, Efectivo 10.50; Bizum only
        // counts the exact key (none here); Tarjeta cancels out.
        QVERIFY2(alguna(l, QStringLiteral("17,50 € 5 10,50 €")), qPrintable(todo));
        QVERIFY(alguna(l, QStringLiteral("Total ventas Tickets Efectivo")));
        // The box puts its labels side by side on one line, so a Bizum or Tarjeta figure would
        // show up as one of these pairs.
        QVERIFY(!alguna(l, QStringLiteral("Tarjeta Bizum")));
        QVERIFY(!alguna(l, QStringLiteral("Efectivo Tarjeta")));
        QVERIFY(alguna(l, QStringLiteral("NÚMERO FECHA MÉTODO ESTADO LÍNEAS TOTAL")));
        // A row shows the ticket's own method and a group heading the cleaned one: ticket 4 reads
        // "bizum" in its row under the heading "BIZUM", and ticket 5 "Sin método" under "OTROS".
        // The heading says "1 ticket" or "2 tickets" by count, and the -12.00 ticket is marked as
        // a refund and brings its group to 0.00.
        const QStringList esperadas = {
            "EFECTIVO 1 ticket 10,50 €",
            "T2025/0001 05/03/2025 09:42 Efectivo Cobrado 2 10,50 €",
            "Subtotal Efectivo 10,50 €",
            "TARJETA 2 tickets 0,00 €",
            "T2025/0002 30/03/2025 01:30 Tarjeta Cobrado 1 12,00 €",
            "T2025/0003 30/03/2025 03:30 Tarjeta Rectificativo 1 -12,00 €",
            "Subtotal Tarjeta 0,00 €",
            "BIZUM 1 ticket 4,00 €",
            "T2025/0004 05/03/2025 09:45 bizum Cobrado 1 4,00 €",
            "Subtotal Bizum 4,00 €",
            "OTROS 1 ticket 3,00 €",
            "T2025/0005 05/03/2025 09:46 Sin método Cobrado 1 3,00 €",
            "Subtotal Otros 3,00 €",
        };
        // Each search starts after the previous hit, so the lines must appear in this order, with
        // every group's rows between its heading and its subtotal. Other lines may stand between
        // them.
        qsizetype desde = 0;
        for (const QString &e : esperadas) {
            const qsizetype i = l.indexOf(e, desde);
            QVERIFY2(i >= 0, qPrintable(e + QStringLiteral("\n---\n") + todo));
            desde = i + 1;
        }
        QCOMPARE(l.last(),
                 QStringLiteral("Quexal - Informe generado automáticamente Página 1 de 1"));
    }

    // Three hundred tickets: several pages, each with the title, the figures, the column
    // bar and "Página X de N"; every ticket once; the last group's subtotal on the last.
    void informeDeTicketsLargo() {
        std::vector<qx::Ticket> t;
        const char *metodos[] = {"efectivo", "tarjeta", "bizum", "transferencia"};
        // The remainder spreads the methods evenly, 75 tickets each: 1 is "tarjeta", 2 "bizum", 3
        // "transferencia", 4 "efectivo". Amounts grow with the number, so a missing ticket changes
        // the sums.
        for (int i = 1; i <= 300; ++i) t.push_back(ticket(i, metodos[i % 4], 1.25 * i));
        const QByteArray pdf =
            qx::generarTicketsPdf(QStringLiteral("Bar"), t, QStringLiteral("2025"));
        const auto paginas = textoPorPagina(pdf);
        const int n = int(paginas.size());
        // A lower bound leaves room for layout changes, yet guarantees that page n - 2 exists for
        // the last check.
        QVERIFY(n >= 5);
        int filas = 0;
        for (int p = 0; p < n; ++p) {
            const QStringList &l = paginas[p];
            QVERIFY(l.value(0).startsWith(QStringLiteral("Informe de Tickets")));
            QVERIFY(alguna(
                l, QStringLiteral("Total ventas Tickets Efectivo Tarjeta Bizum Transferencia")));
            QVERIFY(alguna(l, QStringLiteral("NÚMERO FECHA MÉTODO ESTADO LÍNEAS TOTAL")));
            // The expected total is the number of pages really found, so a count fixed before the
            // layout was finished would fail here.
            QCOMPARE(l.last(), QStringLiteral("Quexal - Informe generado automáticamente "
                                              "Página %1 de %2")
                                   .arg(p + 1)
                                   .arg(n));
            // Adds 1 for each line that starts with a ticket number; a row lost or repeated at a
            // page break alters the count.
            for (const QString &x : l) filas += x.startsWith(QStringLiteral("T2025/"));
        }
        QCOMPARE(filas, 300);
        // 300 * 301 / 2 * 1.25 = 56 437.50; transferencia: tickets 3, 7, ... 299.
        QVERIFY(alguna(paginas[0], QStringLiteral("56.437,50 €")));
        // The 75 numbers from 3 to 299 average 151, so the sum is 151 × 75 × 1.25 = 14,156.25.
        // Transfers are the last of the four known groups, which puts their subtotal on the last
        // page.
        QVERIFY(alguna(paginas[n - 1], QStringLiteral("Subtotal Transferencia 14.156,25 €")));
        // The subtotal closes the group once; it is not carried as a running sum on the page
        // before.
        QVERIFY(!alguna(paginas[n - 2], QStringLiteral("Subtotal Transferencia")));
    }

    // The smallest report: one group with one ticket. The heading is compared as a whole line, so
    // the singular "ticket" is checked too.
    void informeDeUnTicket() {
        const QByteArray pdf = qx::generarTicketsPdf(
            QStringLiteral("Bar"), {ticket(1, "efectivo", 2)}, QStringLiteral("Hoy"));
        const auto paginas = textoPorPagina(pdf);
        QCOMPARE(paginas.size(), 1);
        QVERIFY(paginas[0].contains(QStringLiteral("EFECTIVO 1 ticket 2,00 €")));
    }

    // The closing report: figures, shift texts in local time, names, the method row only
    // with amounts above 0, "-" for a closing without its closing time.
    void informeDeCierres() {
        // This shift spans the spring change and has both names. Its methods are listed with card
        // first, and the zero amount for bizum must not be printed.
        qx::CierreCaja a;
        a.abiertaEn = utcInformesCaja("2025-03-30T00:30:00Z");
        a.cerradaEn = utcInformesCaja("2025-03-30T01:30:00Z");
        a.numTickets = 4;
        a.totalVentas = 2345.5;
        a.operadorNombre = "Ana";
        a.cierreNombre = "Luis";
        a.totalesPorMetodo = {{"tarjeta", 2000}, {"efectivo", 345.5}, {"bizum", 0}};
        // Still open and without names, with a single method at 0: its row is all dashes up to the
        // ticket count, and no method line follows. Its ticket and its 10.00 still count in the
        // summary.
        qx::CierreCaja b;
        b.abiertaEn = utcInformesCaja("2025-03-31T07:00:00Z");
        b.numTickets = 1;
        b.totalVentas = 10;
        b.totalesPorMetodo = {{"efectivo", 0}};
        // A closed shift without names: the date and the times are shown, and the names column
        // alone holds a dash.
        qx::CierreCaja c;
        c.abiertaEn = utcInformesCaja("2025-04-01T07:00:00Z");
        c.cerradaEn = utcInformesCaja("2025-04-01T09:05:00Z");
        c.numTickets = 2;
        c.totalVentas = 30;
        c.totalesPorMetodo = {{"transferencia", 30}};
        const QByteArray pdf =
            qx::generarCierresPdf({a, b, c}, QStringLiteral("Bar"), QStringLiteral("Marzo"));
        const auto paginas = textoPorPagina(pdf);
        QCOMPARE(paginas.size(), 1);
        const QStringList &l = paginas[0];
        const QString todo = l.join('\n');
        QVERIFY(l.value(0).startsWith(QStringLiteral("Informe de Cierres de Caja")));
        QVERIFY(alguna(l, QStringLiteral("Bar - Marzo")));
        // The sums over the three closings: 2,345.50 + 10 + 30 = 2,385.50 in sales, 3 closings, 4
        // + 1 + 2 = 7 tickets, then cash, card and transfer. Bizum adds up to 0 and gets no
        // figure.
        QVERIFY2(alguna(l, QStringLiteral("2.385,50 € 3 7 345,50 € 2.000,00 € 30,00 €")),
                 qPrintable(todo));
        QVERIFY(alguna(
            l, QStringLiteral("Total ventas Cierres Tickets Efectivo Tarjeta Transferencia")));
        QVERIFY(alguna(l, QStringLiteral("FECHA CIERRE TURNO ABRIO / CERRO TICKETS TOTAL")));
        QVERIFY2(l.contains(
                     QStringLiteral("30/03/2025 01:30 - 03:30 (1h 0min) Abrio: Ana 4 2.345,50 €")),
                 qPrintable(todo));
        // The closing name sits on a line of its own below the row, which is why the row above
        // ends its names with "Ana".
        QVERIFY(l.contains(QStringLiteral("Cerro: Luis")));
        // The methods keep the order in which the closing lists them, card before cash, while the
        // summary box has cash first.
        QVERIFY(l.contains(QStringLiteral("Tarjeta: 2.000,00 € Efectivo: 345,50 €")));
        // The date column takes the closing time, so this entry shows a dash there even though its
        // opening time is known.
        QVERIFY(l.contains(QStringLiteral("- - - 1 10,00 €")));
        QVERIFY(l.contains(QStringLiteral("01/04/2025 09:00 - 11:05 (2h 5min) - 2 30,00 €")));
        QVERIFY(l.contains(QStringLiteral("Transferencia: 30,00 €")));
        QVERIFY(!alguna(l, QStringLiteral("bizum")));
        QVERIFY(!alguna(l, QStringLiteral("Efectivo: 0,00")));
        QCOMPARE(l.last(),
                 QStringLiteral("Quexal - Informe generado automáticamente Página 1 de 1"));
    }

    // Forty pages of closings: the header and footer on every page.
    void informeDeCierresLargo() {
        std::vector<qx::CierreCaja> cierres;
        // One closing per day for 900 days. Each has the same operator, so "Abrio: Ana" appears
        // once per entry and serves as the mark to count.
        for (int i = 0; i < 900; ++i) {
            qx::CierreCaja c;
            c.abiertaEn = utcInformesCaja("2025-01-01T07:00:00Z").addDays(i);
            // The opening time is set on the line before, so the optional holds a value here.
            c.cerradaEn = c.abiertaEn->addSecs(8 * 3600);
            c.numTickets = 10;
            c.totalVentas = 100;
            c.operadorNombre = "Ana";
            c.totalesPorMetodo = {{"efectivo", 60}, {"tarjeta", 40}};
            cierres.push_back(c);
        }
        const auto paginas = textoPorPagina(
            qx::generarCierresPdf(cierres, QStringLiteral("Bar"), QStringLiteral("Todo")));
        const int n = int(paginas.size());
        QVERIFY(n >= 20);
        int entradas = 0;
        for (int p = 0; p < n; ++p) {
            QVERIFY(paginas[p].value(0).startsWith(QStringLiteral("Informe de Cierres de Caja")));
            QVERIFY(alguna(paginas[p], QStringLiteral("FECHA CIERRE TURNO")));
            QCOMPARE(paginas[p].last(), QStringLiteral("Quexal - Informe generado automáticamente "
                                                       "Página %1 de %2")
                                            .arg(p + 1)
                                            .arg(n));
            // The name stands in the middle of the row, after the date and the shift, so the
            // search is for a fragment and not for the start of the line.
            for (const QString &x : paginas[p])
                entradas += x.contains(QStringLiteral("Abrio: Ana"));
        }
        // Fewer or more would mean entries dropped or repeated where one page ends and the next
        // begins.
        QCOMPARE(entradas, 900);
    }
};

QTEST_MAIN(TestInformesCaja)
#include "test_informes_caja.moc"

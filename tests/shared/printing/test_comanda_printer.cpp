// The kitchen order and the waiter bill: what they print (read back from the PDF) and
// where they go.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/comanda_printer.h"
#include "support/soporte.h"

#include <QTest>

using namespace qxtest::impresion;
using qx::ComandaLinea;
using qx::ComandaPrinter;
using qx::TicketComanderoLinea;
using qxtest::esperar;

namespace {

// Builds the company settings the tests share. The defaults, a thermal printer with no name
// configured, are enough for the tests that only generate PDFs; destino passes its own values.
// Both strings are taken by value and moved in.
qx::TenantConfig empresaComandaPrinter(std::string tipo = "termica",
                                       std::optional<std::string> nombre = {}) {
    qx::TenantConfig c;
    c.nombreEmpresa = "Casa Pepa";
    c.impresoraComandaTipo = std::move(tipo);
    c.impresoraComandaNombre = std::move(nombre);
    return c;
}

// A fixed moment, so the printed date can be compared as text. In local time it reads 21:05
// whatever zone the machine is in, and the one-digit day, month and minute show the zero padding:
// 01/03/2025 21:05.
const QDateTime kMomento(QDate(2025, 3, 1), QTime(21, 5), Qt::LocalTime);

// Gives the index of the first line that contains the text, or -1 when none does. The match is a
// case-sensitive substring, so "NOTA" does not stop at "Nota: Alergia".
int indice(const QStringList &l, const QString &t) {
    for (int i = 0; i < l.size(); ++i)
        if (l[i].contains(t)) return i;
    return -1;
}

}  // namespace

// QTest runs the private slots one by one, and a slot with a _data partner once per row. The class
// has no fields: each test builds its own printer and recorders, so no test depends on what
// another left behind.
class TestComandaPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every test function, so without pdftotext they are all skipped
    // rather than failed, even cantidades, which reads no PDF.
    void init() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("Falta pdftotext (poppler-utils)");
    }

    // The kitchen order: header, eat-in box before the title box, each line with its
    // quantity, options and remark, then the note box; blanks-only texts still print.
    void comanda() {
        // Generating a PDF needs no destinations, so the printer gets an empty set of them.
        ComandaPrinter p({});
        // The lines cover a whole quantity with options and a remark, a fraction below one without
        // a remark, and a remark that is present but empty, which must print the same as a missing
        // one.
        std::vector<ComandaLinea> lineas = {
            {"Hamburguesa completa", 3, {"Sin cebolla", "Poco hecha"}, std::string("Alergia")},
            {"Caña", 0.5, {}, std::nullopt},
            {"Ración de bravas", 2.25, {}, std::string("")}};
        const auto d =
            esperar(p.generarPdfComanda(true, empresaComandaPrinter(), QStringLiteral("Ana · 600"),
                                        lineas, std::string("Todo junto"), kMomento));
        const QStringList t = textoPdf(d.pdf);
        const QStringList esperado = {"Casa Pepa",
                                      "COMANDA",
                                      "01/03/2025 21:05",
                                      "COMER AQUÍ",
                                      "Ana · 600",
                                      "3× Hamburguesa completa",
                                      "▸ Sin cebolla",
                                      "▸ Poco hecha",
                                      "Nota: Alergia",
                                      "0,50× Caña",
                                      "2,25× Ración de bravas",
                                      "NOTA",
                                      "Todo junto"};
        // Starting at -1 lets one comparison catch both failures: a missing text gives -1, which
        // is never greater than previo, and a misplaced one gives an index that is too low. The
        // strict comparison also keeps two expected texts from matching the same printed line.
        int previo = -1;
        for (const QString &e : esperado) {
            const int i = indice(t, e);
            QVERIFY2(i > previo, qPrintable(e + " fuera de orden en: " + t.join(" | ")));
            previo = i;
        }
        // The filter is case-sensitive, so the title of the note box, "NOTA", is not counted.
        QCOMPARE(t.filter(QStringLiteral("Nota:")).size(), 1);  // empty remark left out
        QCOMPARE(d.modelo->paginas(), 1);
    }

    // Without title, eat-in mark and note only the header, the rule and the lines show.
    void comandaMinima() {
        ComandaPrinter p({});
        const auto d = esperar(p.generarPdfComanda(false, empresaComandaPrinter(), QString(), {},
                                                   std::nullopt, kMomento));
        const QStringList t = textoPdf(d.pdf);
        // Compares the whole list instead of searching in it, so a stray title, an empty box or an
        // extra line would fail. The rule is drawn and leaves no text.
        QCOMPARE(t, QStringList({"Casa Pepa", "COMANDA", "01/03/2025 21:05"}));
    }

    // The bill: line amounts as given, the total as passed (not their sum), money in the
    // Spanish form, the modifiers, the remark with its mark, the note and the closing line.
    void cuenta() {
        ComandaPrinter p({});
        // The line amounts add up to 1502 while 99 is passed as the total, so a recomputed total
        // would show. The 1500.5 is already the amount for both units: it must print as 1.500,50
        // and not be multiplied by 2.
        std::vector<TicketComanderoLinea> lineas = {
            {"Mariscada", 2, 1500.5, std::string("Sin limón"), {"Grande", "Sin picante"}},
            {"Agua", 1, 1.5, std::nullopt, {}}};
        const auto d =
            esperar(p.generarPdfTicket(empresaComandaPrinter(), QStringLiteral("Mesa 4 · Terraza"),
                                       lineas, std::string("Pagan a medias"), 99, kMomento));
        const QStringList t = textoPdf(d.pdf);
        // Each entry has to be found within one printed line, so name and amount must share a row.
        // The modifiers come before the remark, although the line above gives them in the opposite
        // order.
        const QStringList esperado = {"CUENTA",
                                      "Mesa 4 · Terraza",
                                      "2× Mariscada 1.500,50 €",
                                      "Grande · Sin picante",
                                      "✎ Sin limón",
                                      "1× Agua 1,50 €",
                                      "TOTAL 99,00 €",
                                      "Nota: Pagan a medias",
                                      "Gracias por su visita"};
        int previo = -1;
        for (const QString &e : esperado) {
            const int i = indice(t, e);
            QVERIFY2(i > previo, qPrintable(e + " fuera de orden en: " + t.join(" | ")));
            previo = i;
        }
    }

    // A whole quantity prints without decimals and any other of these with two and a comma, so 0.5
    // becomes "0,50".
    void cantidades_data() {
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entera") << 3.0 << "3";
        QTest::newRow("media") << 0.5 << "0,50";
        QTest::newRow("cuarto") << 2.25 << "2,25";
    }
    void cantidades() {
        QFETCH(double, cantidad);
        QFETCH(QString, texto);
        QCOMPARE(ComandaPrinter::cantidad(cantidad), texto);
    }

    // Where a job goes, by type, configured name and installed printers; the answer is
    // whether it was taken.
    void destino_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QStringList>("instaladas");  // "*" marks the default one
        QTest::addColumn<bool>("respuesta");
        QTest::addColumn<QString>("destino");  // printer, "dialogo" or "error"
        QTest::addColumn<bool>("aceptado");

        // The default printer is neither the first nor the one named in the rows, so choosing by
        // name, by default or by position gives three different answers: Cocina, Oficina or Barra.
        const QStringList tres = {"Barra", "*Oficina", "Cocina"};
        QTest::newRow("nombre exacto") << "termica"
                                       << "Cocina" << tres << true << "Cocina" << true;
        QTest::newRow("normal igual") << "normal"
                                      << "Cocina" << tres << true << "Cocina" << true;
        // The lower-case "cocina" does not match the installed "Cocina": names are compared with
        // case, and the job falls back to the default printer.
        QTest::newRow("no instalada: predeterminada")
            << "termica"
            << "cocina" << tres << true << "Oficina" << true;
        QTest::newRow("sin predeterminada: la primera")
            << "termica"
            << "Nada" << QStringList{"Barra", "Cocina"} << true << "Barra" << true;
        QTest::newRow("sin nombre: predeterminada") << "termica"
                                                    << "" << tres << true << "Oficina" << true;
        // The printer refuses the job. The false must come back to the caller, and the job must
        // not be tried on another printer or in the dialog.
        QTest::newRow("rechazada") << "termica"
                                   << "Cocina" << tres << false << "Cocina" << false;
        QTest::newRow("sin impresoras: diálogo")
            << "termica"
            << "Cocina" << QStringList{} << true << "dialogo" << true;
        // With type "pdf" the installed printers are ignored, even when the configured name
        // matches one.
        QTest::newRow("pdf: diálogo") << "pdf"
                                      << "Cocina" << tres << true << "dialogo" << true;
        // This destination also acts as a switch: destino sees it and builds the printer without a
        // dialog.
        QTest::newRow("pdf sin diálogo: error")
            << "pdf"
            << "" << tres << true << "error-sin-dialogo" << false;
    }
    void destino() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(QStringList, instaladas);
        QFETCH(bool, respuesta);
        QFETCH(QString, destino);
        QFETCH(bool, aceptado);

        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        for (QString n : instaladas) {
            // The star is only a mark of the table: "*Oficina" is stored as the name "Oficina"
            // with the default flag set.
            const bool pred = n.startsWith('*');
            impresoras->instaladas.push_back({pred ? n.mid(1) : n, pred});
        }
        impresoras->respuesta = respuesta;
        auto dialogo = std::make_shared<DialogGrabado>();
        const bool sinDialogo = destino == "error-sin-dialogo";
        ComandaPrinter p({impresoras, sinDialogo ? nullptr : dialogo, nullptr});
        // An empty name in the table becomes no name at all, so the "sin nombre" row tests an
        // absent setting and not an empty string.
        auto config = empresaComandaPrinter(tipo.toStdString(),
                                            nombre.isEmpty() ? std::nullopt
                                                             : std::optional(nombre.toStdString()));
        std::vector<ComandaLinea> lineas = {{"Caña", 1, {}, std::nullopt}};
        if (sinDialogo) {
            // With type "pdf" and no dialog there is nowhere to send the job, so the call must
            // throw, and the exception has to come out through esperar. Returning false would fail
            // here.
            QVERIFY_THROWS_EXCEPTION(
                std::runtime_error,
                esperar(p.imprimir(config, QStringLiteral("Mesa 1"), lineas, std::nullopt)));
            // The error must not leave a job behind on one of the installed printers.
            QVERIFY(impresoras->trabajos.empty());
            return;
        }
        const bool r = esperar(p.imprimir(config, QStringLiteral("Mesa 1"), lineas, std::nullopt));
        QCOMPARE(r, aceptado);
        if (destino == "dialogo") {
            // Each branch checks that its own destination got exactly one job and that the other
            // got none, so a job sent to both would fail.
            QCOMPARE(dialogo->abiertos.size(), 1);
            QVERIFY(dialogo->abiertos[0].startsWith("comanda_"));
            QVERIFY(impresoras->trabajos.empty());
        } else {
            QCOMPARE(impresoras->trabajos.size(), size_t(1));
            QCOMPARE(impresoras->trabajos[0].impresora, destino);
            QVERIFY(impresoras->trabajos[0].nombre.startsWith("comanda_"));
            QVERIFY(impresoras->trabajos[0].nombre.endsWith(".pdf"));
            QVERIFY(dialogo->abiertos.isEmpty());
        }
    }

    // A bill job carries its own name and its PDF is the bill.
    void cuentaImpresa() {
        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        // The settings name no printer, so the job reaches this one because it is the default. No
        // dialog is given, so there is no other way out.
        impresoras->instaladas = {{"Cocina", true}};
        ComandaPrinter p({impresoras, nullptr, nullptr});
        std::vector<TicketComanderoLinea> lineas = {{"Café", 2, 3, std::nullopt, {}}};
        QVERIFY(esperar(p.imprimirTicketComandero(empresaComandaPrinter(), QStringLiteral("Barra"),
                                                  lineas, std::nullopt, 3)));
        QCOMPARE(impresoras->trabajos.size(), size_t(1));
        QVERIFY(impresoras->trabajos[0].nombre.startsWith("ticket_"));
        // On a list, contains compares whole entries, so the printed line must be exactly this
        // text. The 3 is the amount for both coffees, not a unit price.
        QVERIFY(textoPdf(impresoras->trabajos[0].datos).contains("TOTAL 3,00 €"));
    }
};

// The class is declared in a .cpp file, so the generated .moc has to be included after it; without
// it the meta-object that Q_OBJECT declares would have no definition.
QTEST_MAIN(TestComandaPrinter)
#include "test_comanda_printer.moc"

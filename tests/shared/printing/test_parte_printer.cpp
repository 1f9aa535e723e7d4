// The work order: its A4 sections, a long order over several pages (header on every
// page, foot on the last), the tracking QR code, the roll sheet, file names and where
// it goes for each documents-printer setting.

#include "shared/printing/apoyo_impresion.h"
#include "shared/printing/parte_printer.h"
#include "support/soporte.h"

#include <QTest>

using namespace qxtest::impresion;
using qx::PartePrinter;
using qx::PedidoCita;
using qx::Reparacion;
using qxtest::esperar;

namespace {

// Composes work orders for a repair and for an order as PDF bytes, then reads the bytes back as
// text and QR codes, so the checks fall on what the finished sheet shows. Shared builders fix the
// data, the company settings, the web address and the print time; a test that needs another case
// alters its own copy before composing. The delivery tests go through a printer object with
// recording doubles, wait for the result, and then examine what the doubles received.
const QString kWebParte = QStringLiteral("https://app.quexal.test");
// Passed to the A4 composer as the print time, so the foot line is predictable: it must read
// "Impreso: 06/03/2025 12:30". With the current time instead, the expected text would change from
// run to run.
const QDateTime kImpresoParte(QDate(2025, 3, 6), QTime(12, 30), Qt::LocalTime);

// The tests also assert values that come from the base repair, such as R-0007 and Ana García, so a
// change to that base breaks expectations here. The state pendientePieza is expected on paper as
// "En reparación", both on the A4 sheet and on the roll.
Reparacion reparacionParte() {
    Reparacion r = reparacionTaller();
    r.numeroSerie = "3569";
    r.descripcion = "Pantalla rota";
    r.estado = qx::EstadoReparacion::pendientePieza;
    r.notas = "[04/03 10:05] Recibido con funda";
    return r;
}

// pedidoA4 relies on this order having neither phone nor notes, since it expects both to be
// missing from the sheet. Setting either one here would break that test.
PedidoCita pedidoParte() {
    PedidoCita p = pedidoTaller();
    p.descripcion = "Instalar antena";
    p.referencia = "ANT-3";
    return p;
}

// Returned by value, so pedidoA4 can drop the conditions and condicionesLargas can replace them
// without touching other tests. No documents printer is set; the delivery tests fill in its type
// and name themselves.
qx::TenantConfig configParte() {
    qx::TenantConfig c;
    c.nombreEmpresa = "Taller Rayo";
    c.cif = "B12345678";
    c.telefono = "911 000 111";
    c.textoLegalPartes = "Pasados 90 días sin recoger el aparato se considerará abandonado.";
    return c;
}

PartePrinter::Ajustes ajustesParte() { return {kWebParte, QStringLiteral("quexal.test")}; }

// Searches inside single lines, with case and accents counting, so a fragment that wraps over two
// lines is not found. An empty list gives false, which means a negated check would also pass on a
// PDF without text; the positive checks in the same test rule that out.
bool tieneParte(const QStringList &lineas, const QString &trozo) {
    for (const QString &l : lineas)
        if (l.contains(trozo)) return true;
    return false;
}

}  // namespace

class TestPartePrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before each test function and each data row, so without the tools every
    // one of them is reported as skipped.
    void init() {
        if (!hayHerramientas()) QSKIP("Faltan pdftotext, pdftoppm o zbarimg");
    }

    // A repair on A4: company, number, QR code of its tracking link, the sections, the
    // state, the notes, the conditions and the foot lines; one page.
    void reparacionA4() {
        const QByteArray pdf = PartePrinter::componerA4(reparacionParte(), configParte(), QImage(),
                                                        ajustesParte(), kImpresoParte)
                                   .pdf;
        const auto paginas = textoPorPagina(pdf);
        // Has to come before paginas[0]: QCOMPARE leaves the test function on a mismatch, so an
        // empty result never reaches the index.
        QCOMPARE(paginas.size(), 1);
        const QStringList &t = paginas[0];
        for (const char *s :
             {"Taller Rayo",
              "CIF/NIF: B12345678",
              "Tel: 911 000 111",
              "R-0007",
              "04/03/2025",
              "PARTE DE REPARACIÓN",
              "DATOS DEL CLIENTE",
              "Nombre: Ana García",
              "Teléfono: 600 123 456",
              "DISPOSITIVO",
              "Tipo: Móvil",
              "Marca / Modelo: Xiaomi Redmi Note 12",
              "No serie / IMEI: 3569",
              "DESCRIPCIÓN DE LA AVERÍA",
              "Pantalla rota",
              "ESTADO ACTUAL",
              "En reparación",
              "HISTORIAL / OBSERVACIONES",
              "Recibido con funda",
              "CONDICIONES",
              "Quexal · quexal.test",
              "Impreso: 06/03/2025 12:30",
              "Seguimiento: https://app.quexal.test/?r=6f1c2d3e-0000-4000-8000-000000000007"})
            QVERIFY2(tieneParte(t, QString::fromUtf8(s)), s);
        // Comparing whole lists asks for exactly this one code in the PDF. Its content is the web
        // address followed by "/?r=" and the full repair id, the same link as in the printed
        // "Seguimiento" line.
        QCOMPARE(qrDelPdf(pdf),
                 QStringList({"https://app.quexal.test/?r=6f1c2d3e-0000-4000-8000-000000000007"}));
    }

    // An order's sheet carries the order's own id in its QR code and link; rows without a
    // value are left out, and so are empty notes and conditions.
    void pedidoA4() {
        qx::TenantConfig c = configParte();
        c.textoLegalPartes.reset();
        const QByteArray pdf =
            PartePrinter::componerA4(pedidoParte(), c, QImage(), ajustesParte(), kImpresoParte).pdf;
        const QStringList t = textoPdf(pdf);
        QVERIFY(tieneParte(t, "PARTE DE PEDIDO / CITA"));
        QVERIFY(tieneParte(t, "SOLICITUD"));
        QVERIFY(tieneParte(t, "Descripción: Instalar antena"));
        QVERIFY(tieneParte(t, "Referencia: ANT-3"));
        QVERIFY(tieneParte(t, "Cita prevista: 10/03/2025 17:30"));
        // The client's row is the one labelled "Teléfono". The company's number carries the label
        // "Tel:", so it cannot trip this check.
        QVERIFY(!tieneParte(t, "Teléfono"));
        QVERIFY(!tieneParte(t, "HISTORIAL"));
        QVERIFY(!tieneParte(t, "CONDICIONES"));
        QVERIFY(!tieneParte(t, "DISPOSITIVO"));
        const QString enlace =
            QStringLiteral("https://app.quexal.test/?r=9a8b7c6d-0000-4000-8000-000000000012");
        QVERIFY(tieneParte(t, "Seguimiento: " + enlace));
        QCOMPARE(qrDelPdf(pdf), QStringList({enlace}));
    }

    // Notes long enough for four pages: every page repeats the header (title band,
    // number, QR caption); the conditions and foot lines are on the last page only; no
    // line of the notes is lost.
    void parteLargoEnCuatroPaginas() {
        Reparacion r = reparacionParte();
        QStringList notas;
        // A single arg call replaces both %1 marks, so i = 7 gives "[7] Revisión número 7 del
        // aparato". The last words are the marker counted further down. The conditions say
        // "recoger el aparato", without "del", and therefore add nothing to the count.
        for (int i = 1; i <= 120; ++i)
            notas << QStringLiteral("[%1] Revisión número %1 del aparato").arg(i);
        r.notas = notas.join('\n').toStdString();
        const QByteArray pdf =
            PartePrinter::componerA4(r, configParte(), QImage(), ajustesParte(), kImpresoParte).pdf;
        const auto paginas = textoPorPagina(pdf);
        QCOMPARE(paginas.size(), 4);
        int vistas = 0;
        for (int p = 0; p < paginas.size(); ++p) {
            const QStringList &t = paginas[p];
            QVERIFY2(tieneParte(t, "PARTE DE REPARACIÓN"), qPrintable(QString::number(p)));
            QVERIFY(tieneParte(t, "R-0007"));
            QVERIFY(tieneParte(t, "Escanear para seguimiento"));
            QVERIFY(tieneParte(t, "Taller Rayo"));
            const bool ultima = p == paginas.size() - 1;
            // Comparing with ultima checks both directions at once: the text must be absent from
            // pages 0 to 2 and present on page 3.
            QCOMPARE(tieneParte(t, "CONDICIONES"), ultima);
            // The colon and the start of the link keep this apart from the caption "Escanear para
            // seguimiento", which stands on every page.
            QCOMPARE(tieneParte(t, "Seguimiento: https://"), ultima);
            QCOMPARE(tieneParte(t, "Impreso: 06/03/2025 12:30"), ultima);
            for (const QString &l : t)
                if (l.contains(QStringLiteral("del aparato"))) ++vistas;
        }
        // An exact 120 shows that no note is lost or repeated at a page break.
        QCOMPARE(vistas, 120);
        QVERIFY(tieneParte(paginas[3], "[120] Revisión número 120 del aparato"));
    }

    // Conditions too long to stand at the foot flow with the body, and still end up
    // before the foot lines of the last page.
    void condicionesLargas() {
        // Only the conditions grow here. The repair is the one that fits on a single page in
        // reparacionA4, so any further page comes from the 90 clauses.
        qx::TenantConfig c = configParte();
        QStringList cond;
        for (int i = 1; i <= 90; ++i)
            cond << QStringLiteral("Cláusula %1 de las condiciones.").arg(i);
        c.textoLegalPartes = cond.join('\n').toStdString();
        const auto paginas = textoPorPagina(
            PartePrinter::componerA4(reparacionParte(), c, QImage(), ajustesParte(), kImpresoParte)
                .pdf);
        QVERIFY(paginas.size() >= 2);
        int vistas = 0;
        for (const auto &t : paginas)
            for (const QString &l : t)
                if (l.contains(QStringLiteral("de las condiciones."))) ++vistas;
        QCOMPARE(vistas, 90);
        QVERIFY(tieneParte(paginas.last(), "Cláusula 90 de las condiciones."));
        QVERIFY(tieneParte(paginas.last(), "Quexal · quexal.test"));
    }

    // The roll: its own titles without accents, lines, state, QR code and foot.
    void rollo() {
        const QByteArray pdf =
            PartePrinter::componer80mm(reparacionParte(), configParte(), QImage(), ajustesParte())
                .pdf;
        const QStringList t = textoPdf(pdf);
        // The roll has its own wording: make and model take separate rows where the A4 sheet joins
        // them, and titles such as AVERIA have no accent. Values keep theirs, as in "Nombre: Ana
        // García".
        for (const char *s :
             {"PARTE DE REPARACION", "R-0007", "CLIENTE", "Nombre: Ana García", "Tel: 600 123 456",
              "Marca: Xiaomi", "Modelo: Redmi Note 12", "Serie: 3569", "AVERIA",
              "Estado: En reparación", "OBSERVACIONES", "CONDICIONES",
              "Escanea para seguir tu reparación", "Quexal · quexal.test"})
            QVERIFY2(tieneParte(t, QString::fromUtf8(s)), s);
        QCOMPARE(qrDelPdf(pdf),
                 QStringList({"https://app.quexal.test/?r=6f1c2d3e-0000-4000-8000-000000000007"}));
        const QStringList tp = textoPdf(
            PartePrinter::componer80mm(pedidoParte(), configParte(), QImage(), ajustesParte()).pdf);
        QVERIFY(tieneParte(tp, "PARTE DE PEDIDO/CITA"));
        QVERIFY(tieneParte(tp, "Desc: Instalar antena"));
        QVERIFY(tieneParte(tp, "Cita: 10/03/2025 17:30"));
    }

    // An empty numero stands for a repair without a number. The name then takes the first eight
    // characters of the id: 6f1c2d3e-0000-4000-8000-000000000007 gives parte_6f1c2d3e.pdf.
    void nombres_data() {
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("numerado") << "R-0007"
                                  << "parte_R-0007.pdf";
        QTest::newRow("sin número: 8 del id") << ""
                                              << "parte_6f1c2d3e.pdf";
    }
    void nombres() {
        QFETCH(QString, numero);
        QFETCH(QString, esperado);
        Reparacion r = reparacionParte();
        // The base repair already has a number, so it must be cleared first; otherwise the row
        // without one would test R-0007 again.
        r.numeroReparacion.reset();
        if (!numero.isEmpty()) r.numeroReparacion = numero.toStdString();
        QCOMPARE(PartePrinter::nombreArchivo(r), esperado);
        if (numero.isEmpty()) {
            const QStringList t = textoPdf(
                PartePrinter::componerA4(r, configParte(), QImage(), ajustesParte(), kImpresoParte)
                    .pdf);
            QVERIFY(t.contains(QStringLiteral("—")) || tieneParte(t, "—"));
        }
    }

    // Delivery for each documents-printer setting.
    void entrega_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("via");  // "compartir", "directa", "dialogo"
        QTest::addColumn<bool>("rollo");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("pdf comparte el A4") << "pdf"
                                            << "Docs"
                                            << "compartir" << false << "";
        QTest::newRow("normal con nombre: directa") << "normal"
                                                    << "Docs"
                                                    << "directa" << false << "";
        QTest::newRow("térmica con nombre: rollo directo") << "termica"
                                                           << "Docs"
                                                           << "directa" << true << "";
        // A thermal setting without a name opens the dialog even though a default printer is
        // installed. The workshop ticket differs here: its elegir takes the default printer in
        // that case.
        QTest::newRow("térmica sin nombre: diálogo con el rollo") << "termica"
                                                                  << ""
                                                                  << "dialogo" << true << "";
        QTest::newRow("nombre no instalado: diálogo, nunca otra")
            << "normal"
            << "Oficina"
            << "dialogo" << false << "Impresora «Oficina» no encontrada";
    }
    void entrega() {
        QFETCH(QString, tipo);
        QFETCH(QString, nombre);
        QFETCH(QString, via);
        QFETCH(bool, rollo);
        QFETCH(QString, aviso);
        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        // "Docs" is installed but is not the default, so a delivery that fell back on the default
        // printer would show up, either as a wrong printer name or as a job where none is
        // expected.
        impresoras->instaladas = {{"Predeterminada", true}, {"Docs", false}};
        auto dialogo = std::make_shared<DialogGrabado>();
        auto compartir = std::make_shared<CompartirGrabado>();
        qx::TenantConfig c = configParte();
        c.impresoraDocumentosTipo = tipo.toStdString();
        if (!nombre.isEmpty()) c.impresoraDocumentosNombre = nombre.toStdString();
        // The test keeps its own shared pointers to the doubles, which lets it read their
        // recordings after the delivery has ended.
        PartePrinter p({impresoras, dialogo, compartir, nullptr}, ajustesParte());
        const qx::ResultadoImpresion r = esperar(p.imprimir(c, reparacionParte()));
        QVERIFY(r.impreso);
        QCOMPARE(r.aviso, aviso);
        QByteArray pdf;
        if (via == "compartir") {
            QCOMPARE(compartir->nombres, QStringList({"parte_R-0007.pdf"}));
            pdf = compartir->ultimo;
        } else if (via == "directa") {
            QCOMPARE(impresoras->trabajos.size(), size_t(1));
            QCOMPARE(impresoras->trabajos[0].impresora, QString("Docs"));
            QCOMPARE(impresoras->trabajos[0].nombre, QString("parte_R-0007.pdf"));
            pdf = impresoras->trabajos[0].datos;
        } else {
            QVERIFY(impresoras->trabajos.empty());
            QCOMPARE(dialogo->abiertos, QStringList({"parte_R-0007.pdf"}));
            pdf = dialogo->ultimo;
        }
        // Tells the roll from the A4 sheet by its title. On a string list, contains wants a whole
        // line equal to "PARTE DE REPARACION"; the A4 title is written with "Ó", so it does not
        // match.
        QCOMPARE(textoPdf(pdf).contains(QStringLiteral("PARTE DE REPARACION")), rollo);
    }

    // A direct print that fails falls back on the dialog, saying where it did not print.
    void fallaDirectaAbreDialogo() {
        auto impresoras = std::make_shared<ImpresorasGrabadas>();
        impresoras->instaladas = {{"Docs", true}};
        // "Docs" is installed and gets chosen, and this makes its job fail. The test thus reaches
        // the fallback after a failed print, not the path for a missing printer, and the notice
        // differs accordingly.
        impresoras->respuesta = false;
        auto dialogo = std::make_shared<DialogGrabado>();
        qx::TenantConfig c = configParte();
        c.impresoraDocumentosTipo = "normal";
        c.impresoraDocumentosNombre = "Docs";
        PartePrinter p({impresoras, dialogo, nullptr, nullptr}, ajustesParte());
        const auto r = esperar(p.imprimir(c, pedidoParte()));
        QCOMPARE(dialogo->abiertos, QStringList({"parte_C-0012.pdf"}));
        QCOMPARE(r.aviso, QString("No se pudo imprimir en «Docs»"));
    }
};

// Supplies the main function, so this test is a program of its own. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestPartePrinter)
#include "test_parte_printer.moc"

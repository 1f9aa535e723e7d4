// The chaptered budget PDF and the budget list report, read back with pdftotext: the
// header, chapter bands, item tables with measurement lines, the total and the summary
// by chapter, notes and signatures, page footers over several pages, the proposed file
// name; the report's figures, rows and page frame.

#include "shared/printing/presupuesto_capitulado_pdf.h"
#include "shared/printing/presupuestos_capitulados_pdf.h"
#include "support/soporte.h"

#include "apoyo_impresion.h"

#include <QRegularExpression>
#include <QTest>

using namespace qx;
using qxtest::impresion::hayHerramientas;
using qxtest::impresion::lineaCuadra;
using qxtest::impresion::textoPdf;
using qxtest::impresion::textoPorPagina;
using qxtest::impresion::unidadesImpresas;

namespace {

// Builds budgets in memory, turns them into PDF bytes and compares the text read back with literal
// Spanish captions and amounts. Items are assembled into chapters and chapters into a budget,
// which goes to the composer together with the company settings. The single budget is covered from
// its file name to its page breaks, and the list report is then fed with several budgets at once.
// Where the arithmetic matters, the printed figures themselves are parsed and recomputed, so
// rounding is judged on paper and not on the values in memory.
Partida partidaPdf(std::string nombre, std::string unidad, double precio, double cantidad,
                   std::vector<std::pair<double, double>> lineas = {}) {
    Partida p;
    // Copied before the next line moves nombre away; in the opposite order the id would be taken
    // from a moved-from string.
    p.id = nombre;
    p.nombre = std::move(nombre);
    p.unidadMedida = std::move(unidad);
    p.precioUnitario = precio;
    p.cantidad = cantidad;
    // Each pair becomes one measurement line whose two factors are multiplied: {2, 3} is printed
    // as "2 × 3 = 6 m2". The last member stays empty. Without pairs the item has no measurements
    // and its own cantidad counts.
    for (auto [a, h] : lineas) p.mediciones.push_back(Medicion{"", "", a, h, std::nullopt});
    return p;
}

// An empty item list is valid and gives a chapter worth 0,00 €, as "Cocina" shows in contenido.
// The title doubles as id and is copied there before it is moved.
Capitulo capituloPdf(std::string titulo, std::vector<Partida> partidas) {
    Capitulo c;
    c.id = titulo;
    c.titulo = std::move(titulo);
    c.partidas = std::move(partidas);
    return c;
}

// With completa false only the name is set on top of the defaults, and contenido then expects no
// "CIF/NIF" on the sheet. A default tax number would break that check.
TenantConfig empresaPdf(bool completa) {
    TenantConfig c = TenantConfig::porDefecto();
    c.nombreEmpresa = "Reformas Sol";
    if (completa) {
        c.cif = "B12345678";
        c.direccion = "Calle Mayor 3";
        c.cp = "26001";
        c.poblacion = "Logroño";
        c.telefono = "941 000 000";
        c.email = "obras@reformassol.es";
    }
    return c;
}

// Joins the lines into one text for contains. The line break between them keeps a search text
// without breaks from matching across two lines.
QString unido(const QStringList &l) { return l.join(QLatin1Char('\n')); }

}  // namespace

class TestPresupuestoCapituladoPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, and a QSKIP here skips the whole class, including the file
    // name test that composes no PDF.
    void initTestCase() {
        if (!hayHerramientas()) QSKIP("Faltan las herramientas de poppler");
    }

    void nombreArchivo_data() {
        // The rows show the rule for titles: lower case, with each run of other characters turned
        // into one underscore. "../../etc/passwd" becomes "_etc_passwd" because the six leading
        // characters collapse into one, and in " Baño" both the space and the "ñ" are replaced.
        // This comes after the fixed "PC-0007_", hence the double underscore in some names and the
        // bare one for an empty title.
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("nombre");
        QTest::newRow("vacío") << QString() << QStringLiteral("PC-0007_.pdf");
        QTest::newRow("normal") << QStringLiteral("Obra Nueva 2")
                                << QStringLiteral("PC-0007_obra_nueva_2.pdf");
        QTest::newRow("blanco y eñe")
            << QStringLiteral(" Baño") << QStringLiteral("PC-0007__ba_o.pdf");
        QTest::newRow("barras") << QStringLiteral("../../etc/passwd")
                                << QStringLiteral("PC-0007__etc_passwd.pdf");
    }
    void nombreArchivo() {
        QFETCH(QString, titulo);
        QFETCH(QString, nombre);
        PresupuestoCapitulado p;
        p.numero = 7;
        p.titulo = titulo.toStdString();
        QCOMPARE(PresupuestoCapituladoPdf::nombreArchivo(p), nombre);
    }

    // Chapters, items with measurement lines, the total and the summary by chapter.
    void contenido_data() {
        QTest::addColumn<int>("capitulos");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");
        QTest::newRow("sin capítulos")
            << 0 << QStringList{QStringLiteral("TOTAL SIN IVA 0,00 €")}
            << QStringList{QStringLiteral("RESUMEN POR CAPÍTULOS"), QStringLiteral("Capítulo 1")};
        // The item is built with quantity 99, but its measurements win: 2 × 3 + 4 × 1 = 10, and 10
        // × 10,00 € = 100,00 €. A single chapter prints no summary, since the summary first
        // appears with two.
        QTest::newRow("un capítulo")
            << 1
            << QStringList{QStringLiteral("Capítulo 1 · Baño 100,00 €"),
                           QStringLiteral("1.1 Alicatado 10 m2 10,00 € 100,00 €"),
                           QStringLiteral("1. 2 × 3 = 6 m2"), QStringLiteral("2. 4 × 1 = 4 m2"),
                           QStringLiteral("TOTAL SIN IVA 100,00 €")}
            << QStringList{QStringLiteral("RESUMEN POR CAPÍTULOS")};
        // An empty chapter still gets its band and its summary line at 0,00 €. It has no item
        // rows, so the number "2.1" must not appear.
        QTest::newRow("dos capítulos, uno vacío")
            << 2
            << QStringList{QStringLiteral("RESUMEN POR CAPÍTULOS"),
                           QStringLiteral("Cap. 1 · Baño 100,00 €"),
                           QStringLiteral("Capítulo 2 · Cocina 0,00 €"),
                           QStringLiteral("Cap. 2 · Cocina 0,00 €"),
                           QStringLiteral("TOTAL SIN IVA 100,00 €")}
            << QStringList{QStringLiteral("2.1")};
    }
    void contenido() {
        QFETCH(int, capitulos);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        PresupuestoCapitulado p;
        p.numero = 7;
        p.estado = "en_ejecucion";
        // The two conditions build on each other: a count of 2 adds "Baño" and then "Cocina", and
        // 0 leaves the budget without chapters.
        if (capitulos >= 1)
            p.capitulos.push_back(
                capituloPdf("Baño", {partidaPdf("Alicatado", "m2", 10, 99, {{2, 3}, {4, 1}})}));
        if (capitulos >= 2) p.capitulos.push_back(capituloPdf("Cocina", {}));
        const QString t =
            unido(textoPdf(PresupuestoCapituladoPdf::buildBytes(p, empresaPdf(false))));
        QVERIFY(t.contains(QStringLiteral("PRESUPUESTO CAPITULADO")));
        QVERIFY(t.contains(QStringLiteral("PC-0007")));
        QVERIFY(t.contains(QStringLiteral("En ejecución")));
        for (const QString &s : presentes) QVERIFY2(t.contains(s), qPrintable(s + "\n" + t));
        for (const QString &s : ausentes) QVERIFY2(!t.contains(s), qPrintable(s));
        // Without title, client, notes or company details: only the company's name.
        QVERIFY(!t.contains(QStringLiteral("CLIENTE")));
        // These searches respect case, so "Por el cliente" in the signature block can be required
        // below while the heading "CLIENTE" is forbidden.
        QVERIFY(!t.contains(QStringLiteral("CONDICIONES Y NOTAS")));
        QVERIFY(!t.contains(QStringLiteral("CIF/NIF")));
        QVERIFY(t.contains(QStringLiteral("Por el cliente")));
        QVERIFY(t.contains(QStringLiteral("Por Reformas Sol")));
    }

    // Items with prices of four decimals and quantities of three (pdftotext reads "m²" as
    // "m2"): each printed row's
    // quantity × unit price is its amount to the cent, and the amounts add up to the total.
    void partidasQueCuadran() {
        PresupuestoCapitulado p;
        p.numero = 8;
        // Worked amounts: 0,1234 × 10.000 = 1.234,00; 31,45 × 0,125 = 3,93125, so 3,93; 2 × 0,105
        // = 0,21; and 18,3333 × (2,5 × 5,1 = 12,75) = 233,749575, so 233,75. Together they make
        // 1.471,89 €.
        p.capitulos.push_back(
            capituloPdf("Obra", {partidaPdf("Cable", "unidad", 0.1234, 10000),
                                 partidaPdf("Arena", "peso", 31.45, 0.125),
                                 partidaPdf("Tornillos", "peso", 2, 0.105),
                                 partidaPdf("Pintura", "m2", 18.3333, 0, {{2.5, 5.1}})}));
        const QStringList papel =
            textoPdf(PresupuestoCapituladoPdf::buildBytes(p, empresaPdf(false)));
        // Captures name, quantity, unit, unit price and amount of an item row in chapter 1. A
        // digit must follow "1." directly, so a measurement line, which starts with "1. " and a
        // space, is not taken for an item. Quantities may have up to three decimals, prices two to
        // four, and amounts exactly two.
        static const QRegularExpression fila(
            "^1\\.\\d (.+) ([\\d.]+(?:,\\d{1,3})?) (ud|kg|m2) ([\\d.]*\\d,\\d{2,4}) € "
            "([\\d.]*\\d,\\d{2}) €$");
        long long suma = 0;
        int filas = 0;
        for (const QString &l : papel) {
            const auto m = fila.match(l);
            if (!m.hasMatch()) continue;
            ++filas;
            // The quantity is printed the Spanish way: "10.000", "0,125".
            QString cantidad = m.captured(2);
            // The order matters: thousands dots go first and the comma then becomes the decimal
            // point, so "10.000" gives "10000" and "0,125" gives "0.125". The other way round, the
            // new decimal point would be removed as well.
            cantidad.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
            QVERIFY2(lineaCuadra(cantidad, m.captured(4), m.captured(5)), qPrintable(l));
            // Adds the amounts as printed, in whole units of the second decimal, so the sum is
            // exact and free of floating-point error.
            suma += unidadesImpresas(m.captured(5), 2, true);
        }
        // Without this count the loop would pass even if the pattern matched no row at all.
        QVERIFY2(filas == 4, qPrintable(unido(papel)));
        // value(0) gives an empty string when no total line is found, where an index would be out
        // of range.
        const QString total = papel.filter(QRegularExpression("^TOTAL SIN IVA ")).value(0);
        // Fields 0 to 2 are "TOTAL", "SIN" and "IVA", so the amount starts at field 3.
        QCOMPARE(suma, unidadesImpresas(total.section(' ', 3), 2, true));
    }

    // The identity, the title, client and notes, and the state captions.
    void cabeceraYNotas() {
        PresupuestoCapitulado p;
        p.numero = 12;
        p.titulo = "Reforma integral";
        p.clienteNombre = "Construcciones Pérez";
        p.notas = "Validez: 30 días.\nPago: 50 % a la firma.";
        // A state the composer does not know is printed as "Borrador", which is among the expected
        // texts.
        p.estado = "otro";
        const QString t = unido(textoPdf(PresupuestoCapituladoPdf::buildBytes(
            p, empresaPdf(true), QStringLiteral("www.quexal.es"))));
        for (const char *s :
             {"CIF/NIF: B12345678", "Calle Mayor 3, 26001, Logroño", "Tel: 941 000 000",
              "obras@reformassol.es", "Reforma integral", "Construcciones Pérez",
              "CONDICIONES Y NOTAS", "Validez: 30 días.", "Pago: 50 % a la firma.", "Borrador",
              "Quexal · www.quexal.es", "Pág. 1 / 1", "Fecha y firma"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), s);
        // The heading may be read back with or without gaps between its letters, so either form is
        // accepted.
        QVERIFY(t.contains(QStringLiteral("C L I E N T E")) ||
                t.contains(QStringLiteral("CLIENTE")));
    }

    // A long budget flows over pages, a table breaking between its rows, with the footer
    // counting the pages on each.
    void variasPaginas() {
        PresupuestoCapitulado p;
        p.numero = 3;
        // Three chapters of 25 items at 10 € and quantity 1 make the 750,00 € expected at the end.
        for (int c = 0; c < 3; ++c) {
            std::vector<Partida> v;
            for (int i = 0; i < 25; ++i)
                v.push_back(
                    partidaPdf("Partida " + std::to_string(c + 1) + "-" + std::to_string(i + 1),
                               "unidad", 10, 1));
            p.capitulos.push_back(capituloPdf("Capítulo largo " + std::to_string(c + 1), v));
        }
        const QList<QStringList> paginas =
            textoPorPagina(PresupuestoCapituladoPdf::buildBytes(p, empresaPdf(false)));
        QVERIFY(paginas.size() >= 3);
        for (int i = 0; i < paginas.size(); ++i)
            QVERIFY(unido(paginas[i])
                        .contains(QStringLiteral("Pág. %1 / %2").arg(i + 1).arg(paginas.size())));
        // Every item printed once, whole.
        const QString todo = unido(paginas.at(0)) + unido(paginas.at(1)) + unido(paginas.last());
        QString completo;
        // The added line break keeps the last line of one page from running into the first line of
        // the next.
        for (const auto &pg : paginas) completo += unido(pg) + QLatin1Char('\n');
        for (int c = 1; c <= 3; ++c)
            for (int i = 1; i <= 25; ++i)
                QCOMPARE(completo.count(QStringLiteral("Partida %1-%2 ").arg(c).arg(i)), 1);
        Q_UNUSED(todo);
        QVERIFY(completo.contains(QStringLiteral("TOTAL SIN IVA 750,00 €")));
    }

    // The list report: figures, rows, the page frame on every page.
    void informe() {
        std::vector<PresupuestoCapitulado> lista;
        // Makes a budget whose total equals importe, through one chapter with one item of quantity
        // 1. The fixed date lets the rows be compared literally.
        const auto pres = [](std::int64_t n, std::string titulo, std::string estado,
                             std::optional<std::string> cliente, double importe) {
            PresupuestoCapitulado p;
            p.numero = n;
            p.titulo = std::move(titulo);
            p.estado = std::move(estado);
            p.clienteNombre = std::move(cliente);
            p.fecha = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
            p.capitulos.push_back(capituloPdf("C", {partidaPdf("x", "unidad", importe, 1)}));
            return p;
        };
        // The three budgets cover an empty, a filled and an absent client, an empty title, and a
        // number longer than the four padded digits. Their totals add up to 2500,50 + 100 + 0,25 =
        // 2.600,75 €. The state "raro" is printed as "Borrador" in its row.
        lista.push_back(pres(20001, "", "aceptado", std::string(""), 2500.5));
        lista.push_back(pres(2, "Ático", "raro", std::string("Pérez"), 100));
        lista.push_back(pres(3, "Local", "borrador", std::nullopt, 0.25));
        const QString t = unido(textoPdf(generarPresupuestosCapituladosPdf(
            QStringLiteral("Reformas Sol"), lista, QStringLiteral("Marzo 2024"))));
        for (const char *s : {"Presupuestos Capitulados", "Reformas Sol · Marzo 2024", "2.600,75 €",
                              "Total sin IVA", "Presupuestos", "Aceptados", "Borradores",
                              "PC-20001 05/03/2024 (Sin título) Aceptado 2.500,50 €",
                              "PC-0002 05/03/2024 Ático Borrador 100,00 €", "Pérez",
                              "PC-0003 05/03/2024 Local Borrador 0,25 €",
                              "Quexal - Informe generado automáticamente", "Página 1 de 1"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + t));
        // Three budgets, one accepted, one draft (the unknown state is not counted).
        QVERIFY2(t.contains(QStringLiteral("3 1 1")), qPrintable(t));

        // An empty list: one page, zeros. Sixty rows: every page has the frame.
        const QString vacio = unido(textoPdf(generarPresupuestosCapituladosPdf(
            QStringLiteral("Mi empresa"), {}, QStringLiteral("2024"))));
        QVERIFY(vacio.contains(QStringLiteral("0,00 €")) &&
                vacio.contains(QStringLiteral("Página 1 de 1")));
        std::vector<PresupuestoCapitulado> muchos;
        for (int i = 1; i <= 60; ++i)
            muchos.push_back(pres(i, "Obra", "borrador", std::nullopt, 1));
        const QList<QStringList> paginas = textoPorPagina(generarPresupuestosCapituladosPdf(
            QStringLiteral("Reformas Sol"), muchos, QStringLiteral("2024")));
        QVERIFY(paginas.size() >= 2);
        // The title, the column heads and the page count must be on each page, so a table that
        // continues without its heading fails here.
        for (int i = 0; i < paginas.size(); ++i) {
            const QString pg = unido(paginas[i]);
            QVERIFY(pg.contains(QStringLiteral("Presupuestos Capitulados")));
            QVERIFY(
                pg.contains(QStringLiteral("NÚMERO FECHA TÍTULO / CLIENTE ESTADO TOTAL SIN IVA")));
            QVERIFY(pg.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(paginas.size())));
        }
    }
};

QTEST_MAIN(TestPresupuestoCapituladoPdf)
#include "test_presupuesto_capitulado_pdf.moc"

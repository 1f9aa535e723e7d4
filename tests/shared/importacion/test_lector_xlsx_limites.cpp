// What reading a workbook may take: each bound of the reader at its edge (the last size
// read whole, the next refused with a message naming the bound), a part whose declared
// size is past the bound refused before it is unpacked, a shared text kept once however
// many cells show it, error values never read as text, amounts too large to add up
// refused by their row, and the progress told while the shared texts are read and while
// the rows are.

#include "core/util/dinero.h"
#include "shared/importacion/lector_xlsx.h"
#include "shared/importacion/lectores_importacion.h"
#include "shared/importacion/plantillas_importacion.h"
#include "support/libro_crudo.h"

#include <QBuffer>
#include <QTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <algorithm>
#include <optional>

using namespace qx;

Q_DECLARE_METATYPE(qx::LimitesXlsx)

namespace {

const std::string kEmpresaLimites = "5f0c7a3e-2b1d-4c55-9a77-0e5b8f1d2c34";

QByteArray enLinea(const QByteArray &ref, const QByteArray &texto) {
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + texto + "</t></is></c>";
}

// `n` cells holding 1, ten to a row.
QByteArray celdasUno(int n) {
    QByteArray x = "<sheetData>";
    for (int i = 0; i < n; ++i) {
        if (i % 10 == 0) x += (i ? "</row><row>" : "<row>");
        x += "<c><v>1</v></c>";
    }
    return x + (n ? "</row>" : "") + "</sheetData>";
}

// `n` shared texts, the first one shown by cell A1.
QByteArray compartidasUno(int n) {
    QByteArray si;
    for (int i = 0; i < n; ++i) si += "<si><t>t" + QByteArray::number(i) + "</t></si>";
    return si;
}

const QByteArray kHojaA1Compartida =
    "<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>";

// `n` number cells shown under a format of `ceros` zeros.
QByteArray conCeros(int n, int ceros, QByteArray &estilos) {
    estilos = "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
              QByteArray(ceros, '0') +
              "\"/></numFmts><cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/>"
              "</cellXfs>";
    QByteArray x = "<sheetData><row r=\"1\">";
    for (int i = 0; i < n; ++i) x += "<c s=\"1\"><v>7</v></c>";
    return x + "</row></sheetData>";
}

// A workbook whose sheet is stored as `hoja` but declared `declarado` bytes long.
QByteArray libroConTamanoDeclarado(const QByteArray &hoja, ulong declarado) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate)) qFatal("zip");
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    {
        QuaZipFile f(&zip);
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("xl/workbook.xml"))))
            qFatal("zip");
        f.write("<workbook " + ns +
                "><sheets><sheet name=\"Hoja\" sheetId=\"1\"/></sheets>"
                "</workbook>");
        f.close();
    }
    QuaZipNewInfo info(QStringLiteral("xl/worksheets/sheet1.xml"));
    info.uncompressedSize = declarado;
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(hoja.constData()), uInt(hoja.size())));
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::WriteOnly, info, nullptr, crc, 0, 0, true)) qFatal("zip raw");
    f.write(hoja);
    f.close();
    zip.close();
    return bytes;
}

// The texts of the errors of `r`.
QStringList textosErrores(const ResultadoParseado &r) {
    QStringList t;
    for (const ErrorFila &e : r.errores) t << e.texto();
    return t;
}

// The tickets template's headers as inline cells of row 1, and rows 4 on as given.
QByteArray hojaTickets(const QByteArray &filas) {
    QByteArray x = "<sheetData><row r=\"1\">";
    const PlantillaDef &def = definicionesPlantillas()[size_t(TipoImportacion::ticketsTpv)];
    for (int c = 0; c < int(def.columnas.size()); ++c)
        x += enLinea(QByteArray(1, char('A' + c)) + "1", def.columnas[size_t(c)].cabecera.toUtf8());
    return x + "</row>" + filas + "</sheetData>";
}

// A ticket row `r` with its number, date and concept, and `importe` as cell E.
QByteArray filaTicket(int r, const QByteArray &concepto, const QByteArray &importe) {
    const QByteArray n = QByteArray::number(r);
    return "<row r=\"" + n + "\">" + enLinea("A" + n, "T2025/" + n) +
           enLinea("B" + n, "07/05/2026 12:11") + concepto + importe + "</row>";
}

}  // namespace

class PruebaLimitesXlsx : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each bound read at its edge: a workbook of exactly the bound reads whole, one more
    // is refused naming the bound. `limites` narrows the bound under test where the real
    // one would make the workbook large.
    void limitesEnSuBorde_data() {
        QTest::addColumn<QByteArray>("libro");
        QTest::addColumn<LimitesXlsx>("limites");
        QTest::addColumn<QString>("mensaje");  // "" when it is read
        LimitesXlsx diez;
        diez.celdas = 10;
        QTest::newRow("10 celdas") << qxtest::libroCrudo(celdasUno(10)) << diez << QString();
        QTest::newRow("11 celdas") << qxtest::libroCrudo(celdasUno(11)) << diez
                                   << QStringLiteral("tiene más de 10 celdas con datos");
        QTest::newRow("10 compartidas")
            << qxtest::libroCrudo(kHojaA1Compartida, {}, compartidasUno(10)) << diez << QString();
        QTest::newRow("11 compartidas")
            << qxtest::libroCrudo(kHojaA1Compartida, {}, compartidasUno(11)) << diez
            << QStringLiteral("tiene más de 10 textos compartidos");
        // Characters: a shared text counts once however many cells show it; a number by
        // the text its format shows.
        LimitesXlsx cien;
        cien.caracteres = 100;
        QByteArray muchas = "<sheetData><row r=\"1\">";
        for (int c = 0; c < 50; ++c) muchas += "<c t=\"s\"><v>0</v></c>";
        muchas += "</row></sheetData>";
        QTest::newRow("100 caracteres compartidos en 50 celdas")
            << qxtest::libroCrudo(muchas, {}, "<si><t>" + QByteArray(100, 'a') + "</t></si>")
            << cien << QString();
        QTest::newRow("101 caracteres compartidos")
            << qxtest::libroCrudo(muchas, {}, "<si><t>" + QByteArray(101, 'a') + "</t></si>")
            << cien << QStringLiteral("tiene más de 100 caracteres de texto");
        QTest::newRow("100 caracteres en la hoja")
            << qxtest::libroCrudo("<sheetData><row r=\"1\">" + enLinea("A1", QByteArray(60, 'a')) +
                                  enLinea("B1", QByteArray(40, 'b')) + "</row></sheetData>")
            << cien << QString();
        QTest::newRow("101 caracteres en la hoja")
            << qxtest::libroCrudo("<sheetData><row r=\"1\">" + enLinea("A1", QByteArray(60, 'a')) +
                                  enLinea("B1", QByteArray(41, 'b')) + "</row></sheetData>")
            << cien << QStringLiteral("tiene más de 100 caracteres de texto");
        QByteArray estilos;
        const QByteArray cincoDeVeinte = conCeros(5, 20, estilos);
        QTest::newRow("5 números de 20 cifras")
            << qxtest::libroCrudo(cincoDeVeinte, estilos) << cien << QString();
        const QByteArray seisDeVeinte = conCeros(6, 20, estilos);
        QTest::newRow("6 números de 20 cifras")
            << qxtest::libroCrudo(seisDeVeinte, estilos) << cien
            << QStringLiteral("tiene más de 100 caracteres de texto");
        // A part unpacked: the sheet as long as the bound, then one byte longer.
        const QByteArray ns = "<worksheet xmlns=\"http://schemas.openxmlformats.org/"
                              "spreadsheetml/2006/main\">";
        const QByteArray hoja = celdasUno(30);
        LimitesXlsx parte;
        parte.parte = ns.size() + hoja.size() + qsizetype(strlen("</worksheet>"));
        QTest::newRow("parte del tamaño del límite")
            << qxtest::libroCrudo(hoja) << parte << QString();
        QTest::newRow("parte un byte mayor")
            << qxtest::libroCrudo(hoja + " ") << parte
            << QStringLiteral("tiene una parte que ocupa más de %1 bytes al descomprimirla")
                   .arg(formatearNumero(double(parte.parte), 0));
        // The length of a text as spreadsheets bound it, wherever the text is kept.
        const QByteArray largo(32767, 'x'), demasiado(32768, 'x');
        const QString texto = QStringLiteral("tiene un texto de más de 32.767 caracteres");
        auto formula = [](const QByteArray &v) {
            return "<sheetData><row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2</f><v>" + v +
                   "</v></c></row></sheetData>";
        };
        auto enLineaUna = [](const QByteArray &t) {
            return "<sheetData><row r=\"1\">" + enLinea("A1", t) + "</row></sheetData>";
        };
        QTest::newRow("<v> de 32.767")
            << qxtest::libroCrudo(formula(largo)) << kLimitesXlsx << QString();
        QTest::newRow("<v> de 32.768")
            << qxtest::libroCrudo(formula(demasiado)) << kLimitesXlsx << texto;
        QTest::newRow("en línea de 32.767")
            << qxtest::libroCrudo(enLineaUna(largo)) << kLimitesXlsx << QString();
        QTest::newRow("en línea de 32.768")
            << qxtest::libroCrudo(enLineaUna(demasiado)) << kLimitesXlsx << texto;
        QTest::newRow("compartido de 32.767")
            << qxtest::libroCrudo(kHojaA1Compartida, {}, "<si><t>" + largo + "</t></si>")
            << kLimitesXlsx << QString();
        QTest::newRow("compartido de 32.768")
            << qxtest::libroCrudo(kHojaA1Compartida, {}, "<si><t>" + demasiado + "</t></si>")
            << kLimitesXlsx << texto;
    }
    void limitesEnSuBorde() {
        QFETCH(QByteArray, libro);
        QFETCH(LimitesXlsx, limites);
        QFETCH(QString, mensaje);
        std::optional<HojaXlsx> hoja;
        QString error;
        try {
            hoja = leerPrimeraHoja(libro, {}, limites);
        } catch (const ErrorLecturaXlsx &e) {
            error = QString::fromUtf8(e.what());
        }
        if (!mensaje.isEmpty()) {
            QCOMPARE(error, QStringLiteral("No se puede importar el archivo: ") + mensaje +
                                QLatin1Char('.'));
            return;
        }
        QVERIFY2(hoja, qPrintable(error));
        QVERIFY(hoja->filas() >= 1);
        QVERIFY(!hoja->celda(0, 0).isEmpty());
    }

    // The archive's declared size is trusted to refuse, before anything is unpacked: a
    // sheet declared a gigabyte long is refused naming the bound, whatever it holds.
    void tamanoDeclaradoSeCompruebaAntes() {
        const QByteArray hoja = "<worksheet><sheetData/></worksheet>";
        try {
            leerPrimeraHoja(libroConTamanoDeclarado(hoja, 1024UL * 1024 * 1024));
            QFAIL("read a part declared past the bound");
        } catch (const ErrorLecturaXlsx &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("No se puede importar el archivo: tiene una parte que ocupa "
                                    "más de 64 MB al descomprimirla."));
        }
    }

    // The cells and the shared texts are counted before they are read: a workbook with
    // one cell too many is refused with the real bound's message.
    void celdasDeMasConLimiteReal() {
        try {
            const QByteArray fila =
                "<row>" + QByteArray("<c><v>1</v></c>").repeated(100) + "</row>";
            leerPrimeraHoja(qxtest::libroCrudo("<sheetData>" +
                                               fila.repeated(int(kLimitesXlsx.celdas / 100)) +
                                               "<row><c><v>1</v></c></row></sheetData>"));
            QFAIL("read past the cells' bound");
        } catch (const ErrorLecturaXlsx &e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("No se puede importar el archivo: tiene más de 2.000.000 "
                                    "celdas con datos."));
        }
    }

    // One long shared text shown by thousands of cells is kept once, trimmed as every
    // cell reads it; the template reader's errors quote only its beginning.
    void compartidaSeGuardaUnaVez() {
        const QByteArray largo = " " + QByteArray(32000, 'x') + " ";
        QByteArray filas;
        for (int r = 4; r < 504; ++r) {
            const QByteArray n = QByteArray::number(r);
            filas += filaTicket(r, "<c r=\"D" + n + "\" t=\"s\"><v>0</v></c>",
                                "<c r=\"E" + n + "\" t=\"s\"><v>0</v></c>");
        }
        const HojaXlsx h = leerPrimeraHoja(qxtest::libroCrudo(
            hojaTickets(filas), {}, "<si><t xml:space=\"preserve\">" + largo + "</t></si>"));
        const QString primera = h.celda(3, 3);
        QCOMPARE(primera, QString(32000, QLatin1Char('x')));
        for (int r = 3; r < 503; ++r)
            for (int c : {3, 4}) QVERIFY(h.celda(r, c).constData() == primera.constData());
        const ResultadoParseado t =
            leerPlantilla(TipoImportacion::ticketsTpv, h, kEmpresaLimites, QDateTime());
        QCOMPARE(t.errores.size(), size_t(500));
        QCOMPARE(t.errores[0].texto(), QStringLiteral("Fila 4 · IMPORTE: «") +
                                           QString(40, QLatin1Char('x')) + QChar(0x2026) +
                                           QStringLiteral("» no es un importe válido"));
    }

    // The rows read hold at most 40,000,000 characters of text, a shared text counted in
    // every row that shows it: 1,250 rows of a 32,000-character name are read (the first
    // kept, the others repeat it), one row more refuses the sheet.
    void caracteresDeLasFilas_data() {
        QTest::addColumn<int>("filas");
        QTest::addColumn<bool>("leida");
        QTest::newRow("1.250 filas") << 1250 << true;
        QTest::newRow("1.251 filas") << 1251 << false;
    }
    void caracteresDeLasFilas() {
        QFETCH(int, filas);
        QFETCH(bool, leida);
        HojaXlsx h;
        const PlantillaDef &def = definicionesPlantillas()[size_t(TipoImportacion::clientes)];
        for (int c = 0; c < int(def.columnas.size()); ++c)
            h.poner(0, c, def.columnas[size_t(c)].cabecera);
        const QString nombre(32000, QLatin1Char('n'));
        for (int r = 3; r < 3 + filas; ++r) h.poner(r, 0, nombre);
        try {
            const ResultadoParseado r =
                leerPlantilla(TipoImportacion::clientes, h, kEmpresaLimites, QDateTime());
            QVERIFY(leida);
            QCOMPARE(r.clientes.size(), size_t(1));
            QCOMPARE(int(r.errores.size()), filas - 1);
            QCOMPARE(r.errores.back().motivo, QStringLiteral("repetida en el archivo (fila 4)"));
        } catch (const ErrorPlantilla &e) {
            QVERIFY(!leida);
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("No se puede importar el archivo: sus filas tienen más de "
                                    "40.000.000 caracteres de texto"));
        }
    }

    // An error value reads "" and is marked, in the cell and across its merged range; a
    // template row holding one is refused by its column, never imported with "#N/A" as
    // its text. A text typed as "#N/A" stays a text.
    void celdasDeError() {
        QByteArray filas;
        filas += filaTicket(4, "<c r=\"D4\" t=\"e\"><v>#N/A</v></c>", "<c r=\"E4\"><v>1.5</v></c>");
        filas += filaTicket(5, enLinea("D5", "Café"),
                            "<c r=\"E5\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>");
        filas += filaTicket(6, "<c r=\"D6\" t=\"e\"><f>Z1</f><v>#REF!</v></c>",
                            "<c r=\"E6\"><v>2</v></c><c r=\"J6\" t=\"e\"><v>#REF!</v></c>");
        filas += filaTicket(7, enLinea("D7", "#N/A"), "<c r=\"E7\"><v>3</v></c>");
        filas += filaTicket(8, enLinea("D8", "Té"), "<c r=\"E8\"><v>4</v></c>");
        const HojaXlsx h = leerPrimeraHoja(qxtest::libroCrudo(
            hojaTickets(filas) + "<mergeCells><mergeCell ref=\"J6:L7\"/></mergeCells>"));
        QCOMPARE(h.celda(3, 3), QString());
        QCOMPARE(h.error(3, 3), QStringLiteral("#N/A"));
        QCOMPARE(h.error(6, 9), QStringLiteral("#REF!"));  // across the merged range
        QCOMPARE(h.celda(6, 9), QString());
        QCOMPARE(h.error(6, 3), QString());
        QCOMPARE(h.celda(6, 3), QStringLiteral("#N/A"));
        const ResultadoParseado r =
            leerPlantilla(TipoImportacion::ticketsTpv, h, kEmpresaLimites, QDateTime());
        QCOMPARE(textosErrores(r),
                 QStringList({"Fila 4 · CONCEPTO: la celda tiene el error «#N/A» de la hoja de "
                              "cálculo",
                              "Fila 5 · IMPORTE: la celda tiene el error «#DIV/0!» de la hoja de "
                              "cálculo",
                              "Fila 6 · CONCEPTO: la celda tiene el error «#REF!» de la hoja de "
                              "cálculo"}));
        QCOMPARE(r.tickets.size(), size_t(2));
        QCOMPARE(r.tickets[0].nombre, std::string("#N/A"));
        QCOMPARE(r.tickets[1].nombre, std::string("Té"));
        QCOMPARE(r.importe.value(), formatearEuros(7));
    }

    // A number cell holds no amount as large as no typed amount may be: such rows are
    // refused by their row, and the total of the others stays a sum of euros.
    void importesDemasiadoGrandes() {
        QByteArray filas;
        const QList<QByteArray> valores = {"1e308", "1.7976931348623157e308", "-1.7e308",
                                           "1e12",  "999999999999.5",         "12.5"};
        for (int i = 0; i < valores.size(); ++i) {
            const QByteArray n = QByteArray::number(4 + i);
            filas += filaTicket(4 + i, enLinea("D" + n, "Café"),
                                "<c r=\"E" + n + "\"><v>" + valores[i] + "</v></c>");
        }
        const ResultadoParseado r = leerPlantilla(
            TipoImportacion::ticketsTpv, leerPrimeraHoja(qxtest::libroCrudo(hojaTickets(filas))),
            kEmpresaLimites, QDateTime());
        QCOMPARE(textosErrores(r),
                 QStringList({"Fila 4 · IMPORTE: «1e+308» no es un importe válido",
                              "Fila 5 · IMPORTE: «1.7976931348623157e+308» no es un importe "
                              "válido",
                              "Fila 6 · IMPORTE: «-1.7e+308» no es un importe válido",
                              "Fila 7 · IMPORTE: «1000000000000» no es un importe válido"}));
        QCOMPARE(r.tickets.size(), size_t(2));
        QCOMPARE(r.importe.value(), formatearEuros(999999999999.5 + 12.5));
    }

    // The progress is told while the shared texts are read, rising, before the sheet's
    // few rows; what it throws (a cancel) stops the reading there.
    void progresoEnLasCompartidas() {
        const QByteArray libro = qxtest::libroCrudo(kHojaA1Compartida, {}, compartidasUno(20000));
        std::vector<double> avances;
        const HojaXlsx h = leerPrimeraHoja(libro, [&](double p) { avances.push_back(p); });
        QCOMPARE(h.celda(0, 0), QStringLiteral("t0"));
        QVERIFY2(avances.size() >= 10, qPrintable(QString::number(avances.size())));
        QVERIFY(std::is_sorted(avances.begin(), avances.end()));
        QVERIFY(avances[avances.size() / 2] < 1.0);
        QCOMPARE(avances.back(), 1.0);
        struct Cancelada {};
        int llamadas = 0;
        bool cancelada = false;
        try {
            leerPrimeraHoja(libro, [&](double p) {
                ++llamadas;
                if (p > 0) throw Cancelada{};
            });
        } catch (const Cancelada &) {
            cancelada = true;
        }
        QVERIFY(cancelada);
        QVERIFY(llamadas < int(avances.size()));  // before the reading's end
    }

    // The template reader tells its progress by rows too, and stops when it throws.
    void progresoDeLasFilas() {
        HojaXlsx h;
        const PlantillaDef &def = definicionesPlantillas()[size_t(TipoImportacion::articulos)];
        for (int c = 0; c < int(def.columnas.size()); ++c)
            h.poner(0, c, def.columnas[size_t(c)].cabecera);
        for (int r = 3; r < 3003; ++r) {
            h.poner(r, 0, QStringLiteral("Artículo %1").arg(r));
            h.poner(r, 2, QStringLiteral("2"), true);
            h.poner(r, 4, QStringLiteral("Varios"));
        }
        std::vector<double> avances;
        const ResultadoParseado r =
            leerPlantilla(TipoImportacion::articulos, h, kEmpresaLimites, QDateTime(),
                          tiposIvaVenta(), [&](double p) { avances.push_back(p); });
        QCOMPARE(r.articulos.size(), size_t(3000));
        QVERIFY(avances.size() >= 10);
        QVERIFY(std::is_sorted(avances.begin(), avances.end()));
        QVERIFY(avances.back() < 1.0);
        struct Parada {};
        QVERIFY_THROWS_EXCEPTION(Parada,
                                 leerPlantilla(TipoImportacion::articulos, h, kEmpresaLimites,
                                               QDateTime(), tiposIvaVenta(), [](double p) {
                                                   if (p > 0.5) throw Parada{};
                                               }));
    }
};

QTEST_GUILESS_MAIN(PruebaLimitesXlsx)
#include "test_lector_xlsx_limites.moc"

// The XML of a sheet and of its shared texts as any writer may spell it: entities and
// character references, text beyond ASCII, namespace prefixes, blanks inside tags, single
// quotes, empty elements, comments, CDATA sections and line ends read as one text; XML
// that is not well formed refused with the reader's one text. And a sheet's cells written
// in any order, rewritten or marked as errors, read back as last written.

#include "shared/importacion/lector_xlsx.h"
#include "support/libro_crudo.h"

#include <QTest>

using namespace qx;

namespace {

// The cell A1 of a sheet whose rows are `filas`, with `compartidas` as its shared texts.
QString primeraCelda(const QByteArray &filas, const QByteArray &compartidas = {}) {
    // Only the rows vary between cases. The second argument carries the styles, left empty here so
    // that the shared texts land in the third.
    const HojaXlsx h = leerPrimeraHoja(
        qxtest::libroCrudo("<sheetData>" + filas + "</sheetData>", {}, compartidas));
    return h.celda(0, 0);
}

// The text goes in raw, without escaping, so entities, stray marks and control characters reach
// the reader as XML exactly as the caller spelled them.
QByteArray enLineaA1(const QByteArray &t) {
    return "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + t + "</t></is></c></row>";
}

}  // namespace

// The first two tests feed raw sheet XML through leerPrimeraHoja, one expecting a text and the
// other an exception. celdasEnCualquierOrden works on a HojaXlsx alone, with no workbook, and
// filasDesordenadasEnElLibro checks the same last-write rule through the whole reader.
class PruebaLectorXlsxXml : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void textosComoLosEscribeCadaUno_data() {
        QTest::addColumn<QByteArray>("filas");
        QTest::addColumn<QByteArray>("compartidas");
        QTest::addColumn<QString>("esperado");
        const QByteArray ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        QTest::newRow("entidades") << enLineaA1("a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;")
                                   << QByteArray() << QStringLiteral("a & b <c> \"d\" 'e'");
        // Decimal 233 and hexadecimal E9 are the same é. U+1F600 lies beyond 16 bits, so the
        // QString must hold it as a surrogate pair.
        QTest::newRow("referencias") << enLineaA1("&#233;&#xE9;&#x1F600;x") << QByteArray()
                                     << QStringLiteral("éé\U0001F600x");
        QTest::newRow("utf-8") << enLineaA1("Año ñandú € \xF0\x9F\x98\x80") << QByteArray()
                               << QStringLiteral("Año ñandú € \U0001F600");
        // The row declares its own prefix, bound to the spreadsheet namespace, so elements have to
        // be recognised by local name and not by the literal tag.
        QTest::newRow("prefijos") << QByteArray("<x:row xmlns:x=\"" + ns +
                                                "\" r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is>"
                                                "<x:t>hola</x:t></x:is></x:c></x:row>")
                                  << QByteArray() << QStringLiteral("hola");
        QTest::newRow("atributo con prefijo")
            << QByteArray("<row r=\"1\" xmlns:q=\"urn:q\" q:alto=\"0.25\"><c r=\"A1\" q:tipo=\"x\">"
                          "<v>7</v></c></row>")
            << QByteArray() << QStringLiteral("7");
        QTest::newRow("blancos y comillas simples")
            << QByteArray("<row  r='1' ><c\n r = \"A1\"\tt='inlineStr' ><is ><t >12</t ></is>"
                          "</c ></row>")
            << QByteArray() << QStringLiteral("12");
        // Blanks at both ends are dropped, while the line end between the two words stays.
        QTest::newRow("saltos y tabuladores")
            << enLineaA1("\t dos\nlíneas \n") << QByteArray() << QStringLiteral("dos\nlíneas");
        // XML turns both \r\n and a lone \r into \n before the text is handed on.
        QTest::newRow("retornos de carro")
            << enLineaA1("uno\r\ndos\rtres") << QByteArray() << QStringLiteral("uno\ndos\ntres");
        // Inside CDATA nothing is decoded: the tag and the five characters of &amp; come back
        // literally.
        QTest::newRow("comentario y CDATA")
            << QByteArray("<!-- nota --><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t><![CDATA["
                          "<b>&amp;]]></t></is></c></row>")
            << QByteArray() << QStringLiteral("<b>&amp;");
        // Index 1 picks the second entry, so the empty first one must still count or the index
        // would shift. The runs are joined with the blank after «Hola» kept, and the phonetic text
        // in rPh is left out.
        QTest::newRow("compartida en trozos")
            << QByteArray("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>")
            << QByteArray("<si><t/></si><si><r><t xml:space=\"preserve\">Hola </t></r><r><t>"
                          "mundo &amp; más</t></r><rPh sb=\"0\" eb=\"1\"><t>ホラ</t></rPh></si>")
            << QStringLiteral("Hola mundo & más");
        // An empty element for the same cell must not hide the value that follows it.
        QTest::newRow("celda vacía antes") << QByteArray("<row r=\"1\"><c r=\"A1\"/><c r=\"A1\">"
                                                         "<v>3</v></c></row>")
                                           << QByteArray() << QStringLiteral("3");
    }

    void textosComoLosEscribeCadaUno() {
        QFETCH(QByteArray, filas);
        QFETCH(QByteArray, compartidas);
        QFETCH(QString, esperado);
        QCOMPARE(primeraCelda(filas, compartidas), esperado);
    }

    void xmlMalFormadoSeRechaza_data() {
        QTest::addColumn<QByteArray>("filas");
        QTest::newRow("cierre cruzado")
            << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v></row></c>");
        QTest::newRow("prefijo sin declarar")
            << QByteArray("<row r=\"1\"><c r=\"A1\" y:alto=\"1\"><v>1</v></c></row>");
        QTest::newRow("elemento con prefijo sin declarar")
            << QByteArray("<row r=\"1\"><y:c r=\"A1\"><v>1</v></y:c></row>");
        QTest::newRow("atributo dos veces")
            << QByteArray("<row r=\"1\"><c r=\"A1\" r=\"B1\"><v>1</v></c></row>");
        QTest::newRow("ampersand suelto") << enLineaA1("a & b");
        // XML predefines only amp, lt, gt, quot and apos; nbsp comes from HTML and is undeclared
        // here.
        QTest::newRow("entidad sin declarar") << enLineaA1("a&nbsp;b");
        // The literal is split because a hexadecimal escape takes in every hexadecimal digit after
        // it, and «b» is one.
        QTest::newRow("carácter de control") << enLineaA1("a\x01"
                                                          "b");
        QTest::newRow("referencia a un carácter nulo") << enLineaA1("a&#0;b");
        QTest::newRow("menor en un atributo")
            << QByteArray("<row r=\"1\"><c r=\"A<1\"><v>1</v></c></row>");
        QTest::newRow("atributo sin comillas") << QByteArray("<row r=1><c><v>1</v></c></row>");
        QTest::newRow("fin de CDATA en el texto") << enLineaA1("a]]>b");
        // The value 1 is complete before the fault appears, yet the whole read must fail instead
        // of returning the cells seen so far.
        QTest::newRow("elemento sin cerrar") << QByteArray("<row r=\"1\"><c r=\"A1\"><v>1</v>");
    }

    void xmlMalFormadoSeRechaza() {
        QFETCH(QByteArray, filas);
        QVERIFY_THROWS_EXCEPTION(ErrorLecturaXlsx, leerPrimeraHoja(qxtest::libroCrudo(
                                                       "<sheetData>" + filas + "</sheetData>")));
    }

    // Rows out of order, a cell written twice and merged ranges put cells before the
    // last one written: each reads as it was last put.
    void celdasEnCualquierOrden() {
        HojaXlsx h;
        h.poner(5, 2, QStringLiteral("último"));
        // The fourth argument marks the cell as a number. The rewrite of this cell leaves it out,
        // so the mark must go; cell (5, 2) makes the opposite change.
        h.poner(1, 0, QStringLiteral("antes"), true);
        h.poner(7, 1, QStringLiteral("después"));
        h.poner(1, 0, QStringLiteral("reescrita"));
        h.poner(5, 2, QStringLiteral("otra vez"), true);
        h.poner(3, 3, QString());  // an empty text puts nothing
        // An error takes the place of the text already there; two lines below, a value written
        // over an error clears it.
        h.marcarError(7, 1, QStringLiteral("#N/A"));
        h.marcarError(2, 2, QStringLiteral("#REF!"));
        h.poner(2, 2, QStringLiteral("4"), true);
        h.marcarSinValor(0, 4);
        QCOMPARE(h.celda(1, 0), QStringLiteral("reescrita"));
        QVERIFY(!h.esNumero(1, 0));
        QCOMPARE(h.celda(5, 2), QStringLiteral("otra vez"));
        QVERIFY(h.esNumero(5, 2));
        QCOMPARE(h.celda(7, 1), QString());
        QCOMPARE(h.error(7, 1), QStringLiteral("#N/A"));
        QVERIFY(!h.esNumero(7, 1));
        QCOMPARE(h.celda(2, 2), QStringLiteral("4"));
        QVERIFY(h.esNumero(2, 2));
        QCOMPARE(h.error(2, 2), QString());
        QCOMPARE(h.celda(3, 3), QString());
        QVERIFY(h.sinValorCalculado(0, 4));
        QCOMPARE(h.celda(0, 4), QString());
        // Row 7 is the highest index touched, which makes 8 rows. Column 4 comes only from
        // marcarSinValor, so a cell without a value still widens the sheet to 5 columns.
        QCOMPARE(h.filas(), 8);
        QCOMPARE(h.columnas(), 5);
        h.poner(7, 1, QStringLiteral("de nuevo"));
        QCOMPARE(h.celda(7, 1), QStringLiteral("de nuevo"));
        QCOMPARE(h.error(7, 1), QString());
    }

    void filasDesordenadasEnElLibro() {
        // Row 3 comes before row 1 and again after it, so B3 is 30 first and 31 last. The merge of
        // A1:A3 reaches A3, a cell with no element of its own.
        const HojaXlsx h = leerPrimeraHoja(qxtest::libroCrudo(
            "<sheetData><row r=\"3\"><c r=\"B3\"><v>30</v></c></row><row r=\"1\"><c r=\"A1\">"
            "<v>10</v></c><c r=\"C1\"><v>11</v></c></row><row r=\"3\"><c r=\"B3\"><v>31</v></c>"
            "</row></sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:A3\"/></mergeCells>"));
        QCOMPARE(h.celda(2, 1), QStringLiteral("31"));
        QCOMPARE(h.celda(0, 2), QStringLiteral("11"));
        QCOMPARE(h.celda(1, 0), QStringLiteral("10"));
        QCOMPARE(h.celda(2, 0), QStringLiteral("10"));
        // The merge copies the number mark along with the text.
        QVERIFY(h.esNumero(2, 0));
    }
};

QTEST_GUILESS_MAIN(PruebaLectorXlsxXml)
#include "test_lector_xlsx_xml.moc"

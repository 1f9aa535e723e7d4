/*
 * Checks how qx::leerImporte reads an amount typed by a person, in Spanish or plain notation.
 * lectura_data builds one table with the text, the two limits handed over and the expected
 * outcome, and lectura runs once per row, comparing the error code, the value, ok() and mensaje()
 * of the same result. A new case needs just a new row.
 */
#include "core/util/importe_tecleado.h"

#include <QTest>

using qx::ErrorImporte;

// QTest keeps column values in a QVariant, which needs the enum declared as a metatype. The macro
// must stand at global scope, before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(qx::ErrorImporte)

class TestImporteTecleado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lectura_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("maxDecimales");
        QTest::addColumn<bool>("negativo");
        QTest::addColumn<ErrorImporte>("error");
        QTest::addColumn<double>("valor");
        const auto ok = ErrorImporte::Ninguno;
        const auto mal = ErrorImporte::NoEsNumero;
        QTest::newRow("coma decimal") << "12,50" << 2 << false << ok << 12.5;
        QTest::newRow("punto decimal") << "12.50" << 2 << false << ok << 12.5;
        QTest::newRow("millares y coma") << "1.234,56" << 2 << false << ok << 1234.56;
        QTest::newRow("varios millares") << "1.234.567" << 2 << false << ok << 1234567.0;
        QTest::newRow("millares, coma, euro") << " 1.234.567,8 € " << 2 << false << ok << 1234567.8;
        QTest::newRow("entero") << "150" << 2 << false << ok << 150.0;
        // A lone dot is a decimal point even with three digits behind it, so this gives 1.234 and
        // not 1234. Two dots, as in "1.234.567", make them thousands separators.
        QTest::newRow("un solo punto es decimal") << "1.234" << 3 << false << ok << 1.234;
        QTest::newRow("coma al principio") << ",5" << 2 << false << ok << 0.5;
        QTest::newRow("coma al final") << "5," << 2 << false << ok << 5.0;
        QTest::newRow("vacio") << "   " << 2 << false << ErrorImporte::Vacio << 0.0;
        QTest::newRow("punto al principio") << ".5" << 2 << false << ok << 0.5;
        QTest::newRow("solo punto") << "." << 2 << false << mal << 0.0;
        QTest::newRow("solo coma") << "," << 2 << false << mal << 0.0;
        QTest::newRow("letras delante") << "abc150,50" << 2 << false << mal << 0.0;
        QTest::newRow("letras detras") << "150abc" << 2 << false << mal << 0.0;
        QTest::newRow("exponente") << "1e3" << 2 << false << mal << 0.0;
        QTest::newRow("nan") << "nan" << 2 << false << mal << 0.0;
        QTest::newRow("inf") << "inf" << 2 << false << mal << 0.0;
        QTest::newRow("dos comas") << "1,2,3" << 2 << false << mal << 0.0;
        QTest::newRow("punto tras la coma") << "1,23.4" << 2 << false << mal << 0.0;
        QTest::newRow("grupo de millares de cuatro cifras")
            << "1.2345,00" << 2 << false << mal << 0.0;
        QTest::newRow("grupo de millares de dos cifras") << "1.23,00" << 2 << false << mal << 0.0;
        QTest::newRow("millar mal agrupado") << "12.34,5" << 2 << false << mal << 0.0;
        // With dots as separators the first group may not exceed three digits, so the four of
        // "1234" spoil a text whose other groups are right.
        QTest::newRow("primer grupo largo") << "1234.567.890" << 2 << false << mal << 0.0;
        QTest::newRow("espacio en medio") << "1 234" << 2 << false << mal << 0.0;
        QTest::newRow("hexadecimal") << "0x10" << 2 << false << mal << 0.0;
        QTest::newRow("solo euro") << "€" << 2 << false << mal << 0.0;
        QTest::newRow("negativo no admitido")
            << "-50" << 2 << false << ErrorImporte::Negativo << 0.0;
        QTest::newRow("negativo admitido") << "-50,25" << 2 << true << ok << -50.25;
        // The sign alone does not make an amount negative: "-0" passes with negativo false.
        QTest::newRow("menos cero") << "-0" << 2 << false << ok << 0.0;
        // Excess decimals are an error of their own and are not rounded away: "1,005" has three
        // where two are allowed.
        QTest::newRow("demasiados decimales")
            << "1,005" << 2 << false << ErrorImporte::DemasiadosDecimales << 0.0;
        QTest::newRow("sin decimales admitidos")
            << "3,5" << 0 << false << ErrorImporte::DemasiadosDecimales << 0.0;
        // Thirteen digits are well formed but too large, and this is reported as NoEsNumero, the
        // same code as for letters.
        QTest::newRow("fuera de medida") << "9999999999999" << 2 << false << mal << 0.0;
    }
    void lectura() {
        QFETCH(QString, texto);
        QFETCH(int, maxDecimales);
        QFETCH(bool, negativo);
        QFETCH(ErrorImporte, error);
        QFETCH(double, valor);
        const auto r = qx::leerImporte(texto, {maxDecimales, negativo});
        QCOMPARE(r.error, error);
        // Failing rows expect 0.0, and the tolerance of QCOMPARE is relative, so against zero just
        // an exact zero passes.
        QCOMPARE(r.valor, valor);
        QCOMPARE(r.ok(), error == ErrorImporte::Ninguno);
        QCOMPARE(r.mensaje().isEmpty(), r.ok());
    }
};

QTEST_GUILESS_MAIN(TestImporteTecleado)
#include "test_importe_tecleado.moc"

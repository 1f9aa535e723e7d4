#include "core/util/dinero.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestDinero : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Half away from zero on the decimal value, whatever side of the half the nearest
    // double falls on.
    void redondear2_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<double>("esperado");
        QTest::newRow("1.005 (double por debajo)") << 1.005 << 1.01;
        QTest::newRow("2.675 (double por debajo)") << 2.675 << 2.68;
        QTest::newRow("-1.005") << -1.005 << -1.01;
        QTest::newRow("0.125 mitad exacta") << 0.125 << 0.13;
        QTest::newRow("-0.125 mitad exacta") << -0.125 << -0.13;
        QTest::newRow("2.5 centimos de suma") << 0.01 + 0.075 << 0.09;  // 0.08499999999999999
        QTest::newRow("producto 4.35 x 0.5") << 4.35 * 0.5 << 2.18;
        QTest::newRow("producto 10.05 x 0.5") << 10.05 * 0.5 << 5.03;
        QTest::newRow("suma 0.1 + 0.2") << 0.1 + 0.2 << 0.3;
        QTest::newRow("por debajo de la mitad") << 1.0049 << 1.0;
        QTest::newRow("acarreo") << 9.995 << 10.0;
        QTest::newRow("entero") << 121.0 << 121.0;
        QTest::newRow("grande") << 1234567.125 << 1234567.13;
        QTest::newRow("minusculo") << 1e-9 << 0.0;
        QTest::newRow("negativo a cero") << -0.004 << 0.0;
        // Beyond 15 digits the rounding goes through the digits of the exact value: the
        // sign still comes back.
        QTest::newRow("negativo de 16 cifras") << -12345678901234.56 << -12345678901234.56;
        QTest::newRow("negativo de 15 cifras") << -98765432109876.5 << -98765432109876.5;
        QTest::newRow("negativo 2 elevado a 70")
            << -1180591620717411303424.0 << -1180591620717411303424.0;
    }
    void redondear2() {
        QFETCH(double, valor);
        QFETCH(double, esperado);
        const double r = qx::redondear2(valor);
        QVERIFY2(r == esperado, qPrintable(QString::number(r, 'g', 17)));
    }

    void redondearOtrosDecimales_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<double>("esperado");
        QTest::newRow("0 decimales 2.5") << 2.5 << 0 << 3.0;
        QTest::newRow("0 decimales -2.5") << -2.5 << 0 << -3.0;
        QTest::newRow("0 decimales 0.5") << 0.5 << 0 << 1.0;
        QTest::newRow("3 decimales") << 1.0005 << 3 << 1.001;
        QTest::newRow("1 decimal") << 0.45 << 1 << 0.5;
        QTest::newRow("negativo, 17 cifras con 10 decimales")
            << -1234567.123456789 << 10 << -1234567.123456789;
        QTest::newRow("negativo, 13 cifras con 3 decimales")
            << -9876543210987.25 << 3 << -9876543210987.25;
    }
    void redondearOtrosDecimales() {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(double, esperado);
        QCOMPARE(qx::redondear(valor, decimales), esperado);
    }

    void noFinitosPasanTalCual() {
        QVERIFY(std::isnan(qx::redondear2(std::nan(""))));
        QCOMPARE(qx::redondear2(std::numeric_limits<double>::infinity()),
                 std::numeric_limits<double>::infinity());
        QCOMPARE(qx::formatearNumero(std::nan("")), QStringLiteral("nan"));
        QCOMPARE(qx::formatearFijo(-std::numeric_limits<double>::infinity()),
                 QStringLiteral("-inf"));
    }

    void formatearNumero_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("miles") << 1234.56 << 2 << "1.234,56";
        QTest::newRow("un decimal") << 2345.5 << 2 << "2.345,50";
        QTest::newRow("millones") << 1234567.891 << 2 << "1.234.567,89";
        QTest::newRow("sin miles") << 123.0 << 2 << "123,00";
        QTest::newRow("seis cifras") << 100000.0 << 2 << "100.000,00";
        QTest::newRow("acarreo a los miles") << 999.995 << 2 << "1.000,00";
        QTest::newRow("cero") << 0.0 << 2 << "0,00";
        QTest::newRow("menos cero") << -0.0 << 2 << "0,00";
        QTest::newRow("negativo que redondea a cero") << -0.004 << 2 << "0,00";
        QTest::newRow("negativo") << -3.0 << 2 << "-3,00";
        QTest::newRow("negativo con miles") << -1234.5 << 2 << "-1.234,50";
        QTest::newRow("menos de uno") << 0.5 << 2 << "0,50";
        QTest::newRow("mitad") << 1.005 << 2 << "1,01";
        QTest::newRow("sin decimales") << 1234.5 << 0 << "1.235";
        QTest::newRow("tres decimales") << 0.0005 << 3 << "0,001";
        QTest::newRow("billon") << 1e12 << 2 << "1.000.000.000.000,00";
        QTest::newRow("enorme, valor exacto") << 12345678901234.56 << 2 << "12.345.678.901.234,56";
        QTest::newRow("2 elevado a 70")
            << 1180591620717411303424.0 << 2 << "1.180.591.620.717.411.303.424,00";
    }
    void formatearNumero() {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(QString, esperado);
        QCOMPARE(qx::formatearNumero(valor, decimales), esperado);
    }

    void formatearEurosYMoneda_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("euros");
        QTest::addColumn<QString>("moneda");
        const QString nbsp(QChar(0x00A0));
        QTest::newRow("miles") << 2345.5 << "2.345,50 €"
                               << "2.345,50" + nbsp + "€";
        QTest::newRow("negativo") << -3.0 << "-3,00 €"
                                  << "-3,00" + nbsp + "€";
        QTest::newRow("mitad") << 1.005 << "1,01 €"
                               << "1,01" + nbsp + "€";
        QTest::newRow("cero") << 0.0 << "0,00 €"
                              << "0,00" + nbsp + "€";
    }
    void formatearEurosYMoneda() {
        QFETCH(double, valor);
        QFETCH(QString, euros);
        QFETCH(QString, moneda);
        QCOMPARE(qx::formatearEuros(valor), euros);  // a plain blank before the sign
        QCOMPARE(qx::formatearMoneda(valor), moneda);
    }

    void monedaConOtroSimbolo() {
        QCOMPARE(qx::formatearMoneda(2468.5, u"€ "), QString("2.468,50") + QChar(0x00A0) + "€ ");
    }

    void formatearFijo_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("redondeado");
        QTest::newRow("un decimal") << 12.5 << 2 << "12.50";
        QTest::newRow("sin miles") << 2345.5 << 2 << "2345.50";
        QTest::newRow("entero") << 121.0 << 2 << "121.00";
        QTest::newRow("negativo") << -3.5 << 2 << "-3.50";
        QTest::newRow("mitad exacta") << 0.125 << 2 << "0.13";
        QTest::newRow("mitad exacta negativa") << -0.125 << 2 << "-0.13";
        QTest::newRow("1.005") << 1.005 << 2 << "1.01";
        QTest::newRow("2.675") << 2.675 << 2 << "2.68";
        QTest::newRow("1.0050000000000001") << 3 * 0.335 << 2 << "1.01";
        QTest::newRow("acarreo") << 99.999 << 2 << "100.00";
        QTest::newRow("subnormal") << 1e-320 << 2 << "0.00";
        QTest::newRow("negativo a cero") << -0.001 << 2 << "0.00";
        QTest::newRow("sin decimales") << 2.5 << 0 << "3";
    }
    void formatearFijo() {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(QString, redondeado);
        QCOMPARE(qx::formatearFijo(valor, decimales), redondeado);
    }

    // Stock quantities: whole ones bare, the rest with the places asked, in the Spanish
    // pattern.
    void cantidadEnteraOConDecimales_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entera") << 7.0 << 1 << "7";
        QTest::newRow("entera con dos") << 12.0 << 2 << "12";
        QTest::newRow("un decimal") << 7.25 << 1 << "7,3";
        QTest::newRow("dos decimales") << 7.25 << 2 << "7,25";
        QTest::newRow("media redondea arriba") << 0.45 << 1 << "0,5";
        QTest::newRow("no entera que redondea a entera") << 7.96 << 1 << "8,0";
        QTest::newRow("suma casi entera") << 0.1 + 0.2 + 2.7 << 1 << "3";
        QTest::newRow("sin decimales redondea") << 2.5 << 0 << "3";
        QTest::newRow("miles") << 1234.5 << 1 << "1.234,5";
        QTest::newRow("negativa") << -2.25 << 1 << "-2,3";
        QTest::newRow("cero") << 0.0 << 1 << "0";
    }
    void cantidadEnteraOConDecimales() {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(QString, texto);
        QCOMPARE(qx::formatearCantidadComa(valor, decimales), texto);
    }

    // A stored price or quantity in an input: every decimal it has, Spanish form, and a
    // number typed with up to 15 digits reads back as itself.
    void cifraCompleta_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entera") << 12.0 << "12";
        QTest::newRow("un decimal") << 8.5 << "8,50";
        QTest::newRow("cuatro decimales") << 28.9256 << "28,9256";
        QTest::newRow("sin miles") << 1519.06 << "1519,06";
        QTest::newRow("tres decimales") << 0.347 << "0,347";
        QTest::newRow("producto de medidas") << 4.35 * 4.795 << "20,85825";
        QTest::newRow("cociente") << 10 / 1.21 << "8,26446280991736";
        QTest::newRow("suma casi entera") << 0.1 + 0.2 << "0,30";
        QTest::newRow("negativa") << -3.333 << "-3,333";
        QTest::newRow("menos cero") << -0.0 << "0";
        QTest::newRow("diminuta") << 1e-17 << "0";
        QTest::newRow("millones") << 123456789.125 << "123456789,125";
    }
    void cifraCompleta() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(qx::formatearCifraCompleta(valor), texto);
    }

    void cantidadEspanola_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("entera") << 2.0 << "2";
        QTest::newRow("media") << 1.5 << "1,50";
        QTest::newRow("tres decimales") << 0.347 << "0,347";
        QTest::newRow("medida") << 4.35 * 4.795 << "20,858";
        QTest::newRow("miles") << 1234.5 << "1.234,50";
    }
    void cantidadEspanola() {
        QFETCH(double, valor);
        QFETCH(QString, texto);
        QCOMPARE(qx::formatearCantidadNumero(valor), texto);
    }

    // A unit price's places: the fewest that give the amount from the quantity as printed,
    // never zeros the price does not have.
    void decimalesPrecio_data() {
        QTest::addColumn<double>("precio");
        QTest::addColumn<double>("cantidad");
        QTest::addColumn<double>("importe");
        QTest::addColumn<double>("descuento");
        QTest::addColumn<int>("decimales");
        QTest::newRow("cuadra con dos") << 31.45 << 0.125 << 3.93 << 0.0 << 2;
        QTest::newRow("neto de cuatro") << 10 / 1.21 << 100.0 << 826.45 << 0.0 << 4;
        QTest::newRow("tres propios") << 12.345 << 2.0 << 24.69 << 0.0 << 3;
        // 20,858 as printed × 12,345 is 257,49, not the 257,50 of 20,85825: no places give
        // it, and the price has three.
        QTest::newRow("medida, tres propios") << 12.345 << 4.35 * 4.795 << 257.50 << 0.0 << 3;
        QTest::newRow("medida, dos propios") << 18.75 << 4.35 * 4.795 << 391.10 << 0.0 << 2;
        QTest::newRow("descuento, dos propios") << 18.75 << 3.0 << 50.61 << 10.0 << 2;
    }
    void decimalesPrecio() {
        QFETCH(double, precio);
        QFETCH(double, cantidad);
        QFETCH(double, importe);
        QFETCH(double, descuento);
        QFETCH(int, decimales);
        QCOMPARE(qx::decimalesPrecioUnitario(precio, cantidad, importe, descuento), decimales);
    }
};

QTEST_GUILESS_MAIN(TestDinero)
#include "test_dinero.moc"

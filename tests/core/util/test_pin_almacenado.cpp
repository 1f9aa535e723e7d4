#include "core/util/pin_almacenado.h"

#include <QTest>

#include <ctime>
#include <stdexcept>

namespace {

// The stored form as another program derives it (Python's hashlib.pbkdf2_hmac, SHA-256,
// the salt's bytes): 60,000 iterations, and a weaker count that is read but replaced.
const char *const kdf1234 = "pbkdf2_sha256$60000$4$00112233445566778899aabbccddeeff$"
                            "16d24f17c0bcccde7c5732d49408dcf146124f19896b5b822e2dcc1e16851376";
const char *const kdf987654Debil =
    "pbkdf2_sha256$1000$6$00112233445566778899aabbccddeeff$"
    "ef6b543656d422c3a8c593552b2030b6883c7ff1dcebb2e3f23ff4cb8205b410";
// The older form, made elsewhere (another device, a migration script): fixed salt, digest
// computed independently as SHA-256 of the salt's hex text followed by the PIN.
const char *const almacenado1234 =
    "4$00112233445566778899aabbccddeeff$"
    "f377124b2c2ffeb096001d94cb0e3df86fbe20ad9981335bc624b960d4d80924";
const char *const almacenado987654 =
    "6$00112233445566778899aabbccddeeff$"
    "60a5c3263f921cb13d174b18a4de74c1bfac53162ca5ec953bb626d998212176";
// almacenado1234 wrapped without its PIN, as the hosted database and the local file do it
// (Python's hashlib: PBKDF2-HMAC-SHA256 of the older digest's hex text, with salt
// ffeedd…00, 60,000 iterations).
const char *const envuelto1234 = "pbkdf2_sha256_sha256$60000$4$ffeeddccbbaa99887766554433221100$"
                                 "00112233445566778899aabbccddeeff$"
                                 "e6b035f8f143629da702abb44dbb134409312479e1948d024555fd0dd513f870";

}  // namespace

class TestPinAlmacenado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What formatoPin makes: never digits only, length readable, the PIN itself absent,
    // a fresh salt each time, and it verifies the PIN and nothing else.
    void formaNueva_data() {
        QTest::addColumn<QString>("pin");
        QTest::newRow("4 cifras") << "1234";
        QTest::newRow("6 cifras") << "000000";
        QTest::newRow("1 cifra") << "7";
    }
    void formaNueva() {
        QFETCH(QString, pin);
        const std::string p = pin.toStdString();
        const std::string a = qx::formatoPin(p);
        const std::string b = qx::formatoPin(p);
        QVERIFY(!qx::esPinEnClaro(a));
        QVERIFY(a.find('$') != std::string::npos);
        QVERIFY(a != b);  // salted
        QCOMPARE(qx::longitudPin(a), int(p.size()));
        QVERIFY(a.find("$" + p + "$") == std::string::npos);

        const auto ok = qx::verificarPin(a, p);
        QVERIFY(ok.correcto);
        QVERIFY(!ok.requiereMigrar);
        QVERIFY(qx::verificarPin(b, p).correcto);
        QVERIFY(!qx::verificarPin(a, p + "0").correcto);
        QVERIFY(!qx::verificarPin(a, "").correcto);
        std::string otro = p;
        otro.back() = otro.back() == '9' ? '0' : char(otro.back() + 1);
        QVERIFY(!qx::verificarPin(a, otro).correcto);
    }

    void noAdmitePinesQueNoSonCifras_data() {
        QTest::addColumn<QString>("pin");
        QTest::newRow("vacio") << "";
        QTest::newRow("letra") << "12a4";
        QTest::newRow("espacio") << "12 4";
        QTest::newRow("signo") << "-123";
    }
    void noAdmitePinesQueNoSonCifras() {
        QFETCH(QString, pin);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, qx::formatoPin(pin.toStdString()));
    }

    // verificarPin and longitudPin over every kind of stored value.
    void verificar_data() {
        QTest::addColumn<QString>("almacenado");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("correcto");
        QTest::addColumn<bool>("migrar");
        QTest::addColumn<int>("longitud");
        QTest::newRow("derivada correcta") << kdf1234 << "1234" << true << false << 4;
        QTest::newRow("derivada incorrecta") << kdf1234 << "1235" << false << false << 4;
        QTest::newRow("derivada con menos cifras") << kdf1234 << "123" << false << false << 4;
        QTest::newRow("derivada con pocas iteraciones: se rehace")
            << kdf987654Debil << "987654" << true << true << 6;
        QTest::newRow("derivada con otra cuenta de iteraciones")
            << QString(kdf1234).replace("60000", "60001") << "1234" << false << false << 4;
        QTest::newRow("derivada con iteraciones absurdas")
            << QString(kdf1234).replace("60000", "5") << "1234" << false << false << 0;
        QTest::newRow("forma antigua correcta: se rehace")
            << almacenado1234 << "1234" << true << true << 4;
        QTest::newRow("forma antigua 6 correcta: se rehace")
            << almacenado987654 << "987654" << true << true << 6;
        QTest::newRow("forma antigua incorrecta")
            << almacenado1234 << "1235" << false << false << 4;
        QTest::newRow("forma con prefijo del pin")
            << almacenado1234 << "123" << false << false << 4;
        QTest::newRow("forma antigua envuelta correcta: se rehace")
            << envuelto1234 << "1234" << true << true << 4;
        QTest::newRow("forma antigua envuelta incorrecta")
            << envuelto1234 << "1235" << false << false << 4;
        QTest::newRow("envuelta sin la sal antigua")
            << QString(envuelto1234).replace("$00112233445566778899aabbccddeeff$", "$") << "1234"
            << false << false << 0;
        QTest::newRow("en claro correcto") << "1234"
                                           << "1234" << true << true << 4;
        QTest::newRow("en claro incorrecto") << "1234"
                                             << "4321" << false << false << 4;
        QTest::newRow("en claro mas largo") << "1234"
                                            << "12345" << false << false << 4;
        QTest::newRow("en claro con cero inicial") << "0123"
                                                   << "123" << false << false << 4;
        QTest::newRow("sin pin") << ""
                                 << "1234" << false << false << 0;
        QTest::newRow("sin pin y nada tecleado") << ""
                                                 << "" << false << false << 0;
        QTest::newRow("basura") << "abc"
                                << "abc" << false << false << 0;
        QTest::newRow("longitud cero")
            << QString(almacenado1234).replace(0, 1, "0") << "1234" << false << false << 0;
        QTest::newRow("longitud que no cuadra")
            << QString(almacenado1234).replace(0, 1, "5") << "1234" << false << false << 5;
        QTest::newRow("huella en mayusculas")
            << QString(almacenado1234).toUpper() << "1234" << false << false << 0;
        QTest::newRow("huella corta")
            << QString(almacenado1234).chopped(1) << "1234" << false << false << 0;
        QTest::newRow("tres separadores") << QString(almacenado1234) + "$"
                                          << "1234" << false << false << 0;
        QTest::newRow("sin sal")
            << "4$$f377124b2c2ffeb096001d94cb0e3df86fbe20ad9981335bc624b960d4d80924"
            << "1234" << false << false << 0;
        // The hosted database shows only the digits: the device never matches it.
        QTest::newRow("del servidor, 5 cifras") << "servidor$5"
                                                << "12345" << false << false << 5;
        QTest::newRow("del servidor, tecleado igual que la marca")
            << "servidor$4"
            << "servidor$4" << false << false << 4;
        QTest::newRow("del servidor sin cifras") << "servidor$"
                                                 << "1234" << false << false << 0;
        QTest::newRow("del servidor con tres cifras") << "servidor$123"
                                                      << "1234" << false << false << 0;
    }
    // One check costs less than a tenth of a second of processor time (the machine's
    // other work does not count); built with AddressSanitizer, whose checks make every
    // step several times slower, less than four tenths.
    void unaComprobacionEsRapida() {
#ifdef __SANITIZE_ADDRESS__
        constexpr double kLimiteMs = 400;
#else
        constexpr double kLimiteMs = 100;
#endif
        const std::string guardado = qx::formatoPin("4821");
        const std::clock_t antes = std::clock();
        QVERIFY(qx::verificarPin(guardado, "4821").correcto);
        const double ms = 1000.0 * double(std::clock() - antes) / CLOCKS_PER_SEC;
        QVERIFY2(ms < kLimiteMs, qPrintable(QString::number(ms)));
    }
    // The older forms lose their weakness without their PIN: the plain one gets its
    // derived form, the fast hash is wrapped (and a fresh salt makes each wrapping
    // differ); both still take the same PIN and only it. Nothing else is touched.
    void formaMejorada_data() {
        QTest::addColumn<QString>("almacenado");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("prefijo");  // of the new form; "" for none
        QTest::newRow("en claro") << "5678"
                                  << "5678"
                                  << "pbkdf2_sha256$60000$4$";
        QTest::newRow("forma antigua") << almacenado987654 << "987654"
                                       << "pbkdf2_sha256_sha256$60000$6$";
        QTest::newRow("ya derivada") << kdf1234 << "1234"
                                     << "";
        QTest::newRow("ya envuelta") << envuelto1234 << "1234"
                                     << "";
        QTest::newRow("del servidor") << "servidor$4"
                                      << "1234"
                                      << "";
        QTest::newRow("sin pin") << ""
                                 << ""
                                 << "";
    }
    void formaMejorada() {
        QFETCH(QString, almacenado);
        QFETCH(QString, pin);
        QFETCH(QString, prefijo);
        const auto mejor = qx::formaMejorada(almacenado.toStdString());
        QCOMPARE(mejor.has_value(), !prefijo.isEmpty());
        if (!mejor) return;
        QVERIFY(QString::fromStdString(*mejor).startsWith(prefijo));
        QVERIFY(qx::verificarPin(*mejor, pin.toStdString()).correcto);
        QVERIFY(!qx::verificarPin(*mejor, "0000").correcto);
        QCOMPARE(qx::longitudPin(*mejor), int(pin.size()));
        QVERIFY(qx::formaMejorada(almacenado.toStdString()) != mejor);
    }
    void verificar() {
        QFETCH(QString, almacenado);
        QFETCH(QString, tecleado);
        QFETCH(bool, correcto);
        QFETCH(bool, migrar);
        QFETCH(int, longitud);
        const auto r = qx::verificarPin(almacenado.toStdString(), tecleado.toStdString());
        QCOMPARE(r.correcto, correcto);
        QCOMPARE(r.requiereMigrar, migrar);
        QCOMPARE(qx::longitudPin(almacenado.toStdString()), longitud);
    }
};

QTEST_GUILESS_MAIN(TestPinAlmacenado)
#include "test_pin_almacenado.moc"

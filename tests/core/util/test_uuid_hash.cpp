/*
 * Checks the UUID, hashing, Base64 and random-byte helpers against fixed results. Most checks are
 * pairs: QTest runs the function ending in _data first, then calls its partner once per row, where
 * QFETCH reads the columns by name and type. The expected values are literals, so an algorithm
 * that changed in both directions at once would still be caught. The tests share no state and can
 * run in any order.
 */
#include "core/util/aleatorio.h"
#include "core/util/hash.h"
#include "core/util/uuid.h"

#include <QRegularExpression>
#include <QTest>

#include <set>
#include <stdexcept>

class TestUuidHash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A version 5 UUID is cut from the SHA-1 of the namespace's 16 bytes followed by the name. In
    // the dns row the third group, 5372, starts with the version 5, and the fourth, 9b90, starts
    // with a variant digit between 8 and b.
    void uuidV5DeVectoresConocidos_data() {
        QTest::addColumn<QString>("espacio");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("dns") << "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
                             << "python.org"
                             << "886313e1-3b8a-5372-9b90-0c9aee199e5d";
        QTest::newRow("url") << "6ba7b811-9dad-11d1-80b4-00c04fd430c8"
                             << "http://python.org/"
                             << "4c565f0d-3f5a-5890-b41b-20cf47701c5e";
        // Same result as the dns row: the namespace counts by its bytes, not by the case of its
        // text.
        QTest::newRow("espacio en mayusculas") << "6BA7B810-9DAD-11D1-80B4-00C04FD430C8"
                                               << "python.org"
                                               << "886313e1-3b8a-5372-9b90-0c9aee199e5d";
        // Company id as namespace, tax number as name (imported clients).
        QTest::newRow("empresa y nif") << "3f2504e0-4f89-41d3-9a0c-0305e82c3301"
                                       << "B98765430"
                                       << "9ef5c9ea-f712-5e8c-a51e-f66f559a88d8";
        // The name is hashed as UTF-8, where ñ takes two bytes; another encoding would give
        // another id.
        QTest::newRow("nombre utf8") << "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
                                     << "Peña"
                                     << "8d4dbff5-e7b7-57ee-9382-d2ce7db80018";
    }
    void uuidV5DeVectoresConocidos() {
        QFETCH(QString, espacio);
        QFETCH(QString, nombre);
        QFETCH(QString, esperado);
        QCOMPARE(QString::fromStdString(qx::uuidV5(espacio.toStdString(), nombre.toStdString())),
                 esperado);
    }

    void uuidV5RechazaEspacioNoValido_data() {
        QTest::addColumn<QString>("espacio");
        QTest::newRow("vacio") << "";
        QTest::newRow("con llaves") << "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}";
        QTest::newRow("sin guiones") << "6ba7b8109dad11d180b400c04fd430c8";
        // Length and hyphens are right here and only the last character is wrong, so checking the
        // shape alone would let it through.
        QTest::newRow("letra no hex") << "6ba7b810-9dad-11d1-80b4-00c04fd430cg";
        QTest::newRow("texto") << "empresa";
    }
    void uuidV5RechazaEspacioNoValido() {
        QFETCH(QString, espacio);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, qx::uuidV5(espacio.toStdString(), "x"));
    }

    void uuidNuevoEsV4EnMinusculasYDistinto() {
        static const QRegularExpression forma(
            "^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        std::set<std::string> vistos;
        for (int i = 0; i < 100; ++i) {
            const std::string u = qx::nuevoUuid();
            QVERIFY2(forma.match(QString::fromStdString(u)).hasMatch(), u.c_str());
            QVERIFY(qx::esUuid(u));
            vistos.insert(u);
        }
        // The set drops repeats, so 100 entries mean that no two of the 100 ids were equal.
        QCOMPARE(vistos.size(), size_t(100));
    }

    void esUuid_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("canonico") << "886313e1-3b8a-5372-9b90-0c9aee199e5d" << true;
        QTest::newRow("mayusculas") << "886313E1-3B8A-5372-9B90-0C9AEE199E5D" << true;
        QTest::newRow("corto") << "886313e1-3b8a-5372-9b90-0c9aee199e5" << false;
        // Still 36 characters with four hyphens, but the first one sits a place too far right:
        // positions count, not just totals.
        QTest::newRow("guion movido") << "886313e13-b8a-5372-9b90-0c9aee199e5d" << false;
        QTest::newRow("llaves") << "{886313e1-3b8a-5372-9b90-0c9aee199e5d}" << false;
        QTest::newRow("vacio") << "" << false;
    }
    void esUuid() {
        QFETCH(QString, texto);
        QFETCH(bool, esperado);
        QCOMPARE(qx::esUuid(texto.toStdString()), esperado);
    }

    void sha256DeVectoresConocidos_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("hex");
        QTest::newRow("vacio")
            << ""
            << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc"
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("utf8") << "ñ"
                              << "024bb90888ca89a15a19e9bdd8c712bfb070465fce1ef25e43c170ea44fc5e5f";
        // The field Huella is empty yet keeps its name and separator in the hashed text; leaving
        // it out would change the digest.
        QTest::newRow("cadena de huella")
            << "IDEmisorFactura=B98765430&NumSerieFactura=F2025/0007&FechaExpedicionFactura="
               "05-03-2025&TipoFactura=F1&CuotaTotal=21.00&ImporteTotal=121.00&Huella=&"
               "FechaHoraHusoGenRegistro=2025-03-05T10:15:42+01:00"
            << "53055cf434f3c2aa29818129ebdf733ac762e135d61ebdecfcbf36ebb5906f3a";
    }
    void sha256DeVectoresConocidos() {
        QFETCH(QString, texto);
        QFETCH(QString, hex);
        const std::string utf8 = texto.toStdString();
        // One row checks all three entry points: lower-case hex, upper-case hex and the raw
        // digest, which toHex turns into lower case.
        QCOMPARE(QString::fromStdString(qx::sha256Hex(utf8)), hex);
        QCOMPARE(QString::fromStdString(qx::sha256HexMayusculas(utf8)), hex.toUpper());
        QCOMPARE(qx::sha256(texto.toUtf8()).toHex(), hex.toLatin1());
    }

    void base64Conocido_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("vacio") << QByteArray() << "";
        QTest::newRow("tres") << QByteArray("Man") << "TWFu";
        QTest::newRow("dos") << QByteArray("Ma") << "TWE=";
        QTest::newRow("uno") << QByteArray("M") << "TQ==";
        // The bits of fb ff bf split into 62, 63, 62, 63, the two values whose characters differ
        // between the standard and the URL alphabet. The length is explicit because the bytes are
        // not text.
        QTest::newRow("alfabeto estandar") << QByteArray("\xfb\xff\xbf", 3) << "+/+/";
    }
    void base64Conocido() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        QCOMPARE(qx::aBase64(bytes), texto);
        const auto vuelta = qx::deBase64(texto);
        // The optional tells a failed decoding from an empty result, which is what the row "vacio"
        // must give.
        QVERIFY(vuelta.has_value());
        QCOMPARE(*vuelta, bytes);
    }

    // QByteArray::fromBase64 skips foreign characters by default, so each of these rows needs a
    // stricter decoder.
    void base64RechazaLoQueNoEsNuestro_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("sin relleno") << "TWE";
        QTest::newRow("relleno en medio") << "TW=u";
        QTest::newRow("alfabeto url") << "-_-_";
        QTest::newRow("salto de linea") << "TWFu\n";
        QTest::newRow("espacio") << "TW Fu";
        QTest::newRow("no ascii") << "TWFñ";
    }
    void base64RechazaLoQueNoEsNuestro() {
        QFETCH(QString, texto);
        QVERIFY(!qx::deBase64(texto).has_value());
    }

    void bytesAleatorios() {
        QCOMPARE(qx::bytesAleatorios(0).size(), 0);
        const QByteArray a = qx::bytesAleatorios(32);
        const QByteArray b = qx::bytesAleatorios(32);
        QCOMPARE(a.size(), 32);
        QCOMPARE(qx::bytesAleatorios(16).size(), 16);
        QVERIFY(a != b);
        QVERIFY(a != QByteArray(32, '\0'));
        // Zero is a valid size and gives an empty array; a negative one throws.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, qx::bytesAleatorios(-1));
    }
};

QTEST_GUILESS_MAIN(TestUuidHash)
#include "test_uuid_hash.moc"

// A budget's BC3 text written in the code page the file declares: characters it lacks
// are replaced by their plain equivalents, and one without any is named in the error
// and nothing is written.

#include "shared/bc3/transliteracion_bc3.h"

#include <QTest>

using qx::TransliteracionBc3;

class TestTransliteracionBc3 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codificar_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");  // empty: refused
        QTest::addColumn<QString>("caracter");
        // The page's own characters, one byte each, as a file in it gives them.
        QTest::newRow("Windows-1252 tal cual")
            << QStringLiteral("Baño ½ €uro") << QByteArray("Ba\xF1o \xBD \x80uro") << QString();
        QTest::newRow("comillas tipográficas") << QStringLiteral("“Gres” d’Aragó")
                                               << QByteArray("\x93Gres\x94 d\x92"
                                                             "Arag\xF3")
                                               << QString();
        QTest::newRow("rayas y puntos") << QStringLiteral("Muro – 2 … — ™")
                                        << QByteArray("Muro \x96 2 \x85 \x97 \x99") << QString();
        QTest::newRow("fuera de la página con equivalente")
            << QStringLiteral("a ‐ b − c ≤ d ‛e") << QByteArray("a - b - c <= d 'e") << QString();
        QTest::newRow("letra con marca fuera de la página") << QStringLiteral("Łódź Çeşme")
                                                            << QByteArray("L\xF3"
                                                                          "dz \xC7"
                                                                          "esme")
                                                            << QString();
        QTest::newRow("sin equivalente")
            << QStringLiteral("Área ω") << QByteArray() << QStringLiteral("ω");
        QTest::newRow("emoji") << QStringLiteral("Ok 👍") << QByteArray() << QStringLiteral("👍");
    }
    void codificar() {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caracter);
        const TransliteracionBc3::Resultado r = TransliteracionBc3::codificar(texto);
        if (!caracter.isEmpty()) {
            QVERIFY(!r.bytes);
            QCOMPARE(r.caracter, caracter);
            QVERIFY(r.error().contains(QStringLiteral("«") + caracter + QStringLiteral("»")));
            return;
        }
        QVERIFY2(r.bytes, qPrintable(r.error()));
        QVERIFY(r.error().isEmpty());
        QCOMPARE(*r.bytes, bytes);
    }
};

QTEST_GUILESS_MAIN(TestTransliteracionBc3)
#include "test_transliteracion_bc3.moc"

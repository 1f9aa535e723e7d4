// Wrong PINs on the clock and report pads: the first few are free, then each one makes
// the key wait longer (30 s, 60 s, 120 s… up to 15 min); a right PIN clears the key and
// keys do not share their count.

#include "shared/services/limite_intentos_pin.h"

#include <QTest>

using namespace qx;

class TestLimiteIntentosPin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void esperas_data() {
        QTest::addColumn<int>("fallos");
        QTest::addColumn<int>("espera");
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("2") << 2 << 0;
        QTest::newRow("3") << 3 << 30;
        QTest::newRow("4") << 4 << 60;
        QTest::newRow("5") << 5 << 120;
        QTest::newRow("10: tope") << 10 << 900;
        QTest::newRow("40: tope") << 40 << 900;
    }
    void esperas() {
        QFETCH(int, fallos);
        QFETCH(int, espera);
        LimiteIntentosPin l;
        const QDateTime t0(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
        int ultima = 0;
        for (int i = 0; i < fallos; ++i) ultima = l.registrarFallo("admin", t0);
        QCOMPARE(ultima, espera);
        QCOMPARE(l.esperaRestante("admin", t0), espera);
        QCOMPARE(l.esperaRestante("admin", t0.addSecs(espera)), 0);
        QCOMPARE(l.esperaRestante("empleado:1", t0), 0);
    }

    void aciertoLimpia() {
        LimiteIntentosPin l;
        const QDateTime t0(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC);
        for (int i = 0; i < 3; ++i) l.registrarFallo("k", t0);
        QVERIFY(l.esperaRestante("k", t0.addSecs(10)) > 0);
        l.registrarAcierto("k");
        QCOMPARE(l.esperaRestante("k", t0.addSecs(10)), 0);
        QCOMPARE(l.registrarFallo("k", t0), 0);
    }

    void textos() {
        QCOMPARE(LimiteIntentosPin::textoEspera(30),
                 QStringLiteral("Demasiados intentos. Espera 30 s."));
        QCOMPARE(LimiteIntentosPin::textoEspera(120),
                 QStringLiteral("Demasiados intentos. Espera 2 min."));
    }
};

QTEST_GUILESS_MAIN(TestLimiteIntentosPin)
#include "test_limite_intentos_pin.moc"

#include "core/platform/clock.h"
#include "support/soporte.h"

#include <QElapsedTimer>
#include <QTest>

using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void relojFalsoAvanzaSinEsperar() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        const QDateTime inicio = qx::Clock::actual().now();
        QElapsedTimer t;
        t.start();
        qxtest::esperar(qx::Clock::actual().esperar(3600s));
        QVERIFY(t.elapsed() < 1000);
        QCOMPARE(inicio.msecsTo(qx::Clock::actual().now()), 3600 * 1000LL);
        QCOMPARE(reloj.esperas().size(), size_t(1));
    }
    void relojDelSistemaEsperaDeVerdad() {
        QElapsedTimer t;
        t.start();
        qxtest::esperar(qx::Clock::actual().esperar(50ms));
        QVERIFY(t.elapsed() >= 49);
    }
    void instalacionSeDeshace() {
        qx::Clock *antes = &qx::Clock::actual();
        {
            qx::FakeClock reloj;
            qx::Clock::Instalado instalado(&reloj);
            QCOMPARE(&qx::Clock::actual(), static_cast<qx::Clock *>(&reloj));
        }
        QCOMPARE(&qx::Clock::actual(), antes);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"

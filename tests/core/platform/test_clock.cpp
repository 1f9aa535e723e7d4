#include "core/platform/clock.h"
#include "support/soporte.h"

#include <QStringList>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

class TestClock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void relojFalsoAvanzaSinEsperar() {
        qx::FakeClock reloj;
        qx::Clock::Instalado instalado(&reloj);
        const QDateTime inicio = qx::Clock::actual().now();
        QVERIFY(qxtest::acabaEnElActo(qx::Clock::actual().esperar(3600s)));
        QCOMPARE(inicio.msecsTo(qx::Clock::actual().now()), 3600 * 1000LL);
        QCOMPARE(reloj.esperas().size(), size_t(1));
    }
    // The system clock's wait ends after a timer started with it and due before its end.
    void relojDelSistemaEsperaDeVerdad() {
        QStringList orden;
        QTimer::singleShot(10ms, Qt::PreciseTimer, [&] { orden << QStringLiteral("antes"); });
        auto espera = [&]() -> QCoro::Task<void> {
            co_await qx::Clock::actual().esperar(50ms);
            orden << QStringLiteral("espera");
        };
        QVERIFY(!qxtest::acabaEnElActo(espera()));
        QCOMPARE(orden, QStringList({QStringLiteral("antes"), QStringLiteral("espera")}));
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

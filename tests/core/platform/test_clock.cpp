#include "core/platform/clock.h"
#include "support/soporte.h"

#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>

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
    // A cut ends the wait at once, inside the cut itself: no event loop has to run again,
    // so a loop whose owner goes (or starts another) ends with it.
    void esperaCortadaTerminaAlMomento_data() {
        QTest::addColumn<bool>("destruir");
        QTest::newRow("cortada") << false;
        QTest::newRow("corte destruido") << true;
    }
    void esperaCortadaTerminaAlMomento() {
        QFETCH(bool, destruir);
        auto corte = std::make_unique<qx::CorteEspera>();
        bool terminada = false;
        auto espera = [](qx::CorteEspera *c, bool *fin) -> QCoro::Task<void> {
            co_await qx::Clock::actual().esperar(1h, c);
            *fin = true;
        };
        QCoro::Task<void> tarea = espera(corte.get(), &terminada);
        QVERIFY(!terminada);
        if (destruir)
            corte.reset();
        else
            corte->cortar();
        QVERIFY(terminada);
    }
    void esperaSinCortarTerminaASuTiempo() {
        qx::CorteEspera corte;
        QElapsedTimer t;
        t.start();
        qxtest::esperar(qx::Clock::actual().esperar(50ms, &corte));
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

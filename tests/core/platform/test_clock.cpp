#include "core/platform/clock.h"
#include "core/platform/esperar_salvo_corte.h"
#include "support/soporte.h"

#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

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
    // A wait made for an object says whether its whole time passed, so that the coroutine
    // touches nothing of an owner that has gone (or asked it to stop) meanwhile. An owner's
    // corte serves its next wait too: a cut before that wait tells it nothing.
    void esperaSalvoCorteDiceSiSeCumplio_data() {
        QTest::addColumn<QString>("suceso");
        QTest::addColumn<bool>("cumplida");
        QTest::newRow("a su tiempo") << QStringLiteral("tiempo") << true;
        QTest::newRow("cortada") << QStringLiteral("cortar") << false;
        QTest::newRow("corte destruido") << QStringLiteral("destruir") << false;
        QTest::newRow("cortada antes de esperar") << QStringLiteral("antes") << true;
    }
    void esperaSalvoCorteDiceSiSeCumplio() {
        QFETCH(QString, suceso);
        QFETCH(bool, cumplida);
        auto corte = std::make_unique<qx::CorteEspera>();
        if (suceso == QLatin1String("antes")) corte->cortar();
        std::optional<bool> resultado;
        auto espera = [](qx::CorteEspera *c, std::optional<bool> *r,
                         std::chrono::milliseconds ms) -> QCoro::Task<void> {
            const bool entera = co_await qx::esperarSalvoCorte(ms, c);
            *r = entera;
        };
        const bool corta = suceso == QLatin1String("tiempo") || suceso == QLatin1String("antes");
        QCoro::Task<void> tarea = espera(corte.get(), &resultado, corta ? 10ms : 1h);
        if (suceso == QLatin1String("cortar"))
            corte->cortar();
        else if (suceso == QLatin1String("destruir"))
            corte.reset();
        QTRY_VERIFY(resultado.has_value());
        QCOMPARE(*resultado, cumplida);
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

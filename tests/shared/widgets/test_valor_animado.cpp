// Changes of look drawn over time: a value moves to its target within its duration, never
// jumps when turned round, takes its target at once on a hidden widget; an animated
// opacity ends on its target; colours mix channel by channel.

#include "shared/widgets/valor_animado.h"

#include <QGraphicsOpacityEffect>
#include <QTest>
#include <QWidget>

using qx::ValorAnimado;

class TestValorAnimado : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On a visible widget the value passes through the way and ends on its target, in
    // about its duration; on a hidden one it is there at once.
    void recorreElCamino() {
        QWidget w;
        w.resize(40, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QList<double> pasos;
        ValorAnimado v(&w, 150, 0.0, [&](double x) { pasos << x; });
        v.ir(1.0);
        QVERIFY(v.enMarcha());
        QCOMPARE(v.destino(), 1.0);
        QTRY_COMPARE(v.valor(), 1.0);
        QVERIFY(!v.enMarcha());
        bool enMedio = false;
        for (double x : pasos) {
            QVERIFY(x >= 0.0 && x <= 1.0);
            enMedio |= x > 0.05 && x < 0.95;
        }
        QVERIFY2(enMedio, "ningún paso intermedio");

        QWidget oculto;
        ValorAnimado o(&oculto, 150, 0.0);
        o.ir(1.0);
        QVERIFY(!o.enMarcha());
        QCOMPARE(o.valor(), 1.0);
    }

    // Turned round half-way: the next step starts near where it stood, not at either end.
    void seDaLaVueltaSinSaltar() {
        QWidget w;
        w.resize(40, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ValorAnimado v(&w, 300, 0.0);
        v.ir(1.0);
        QTRY_VERIFY(v.valor() > 0.3);
        const double antes = v.valor();
        v.ir(0.0);
        QCOMPARE(v.valor(), antes);  // nothing jumped yet
        QTRY_VERIFY(v.valor() < antes);
        QVERIFY(v.valor() > 0.0);  // on its way back from where it stood
        QTRY_COMPARE(v.valor(), 0.0);
    }

    void opacidad() {
        QWidget w;
        w.resize(40, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ValorAnimado *o = qx::opacidadAnimada(&w, 120);
        auto *efecto = qobject_cast<QGraphicsOpacityEffect *>(w.graphicsEffect());
        QVERIFY(efecto);
        QCOMPARE(efecto->opacity(), 1.0);
        o->ir(0.35);
        QTRY_COMPARE(efecto->opacity(), 0.35);
    }

    void mezclarColor_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("t");
        QTest::addColumn<QColor>("esperado");
        QTest::newRow("inicio") << QColor(0, 0, 0) << QColor(200, 100, 50) << 0.0
                                << QColor(0, 0, 0);
        QTest::newRow("mitad") << QColor(0, 0, 0) << QColor(200, 100, 50) << 0.5
                               << QColor(100, 50, 25);
        QTest::newRow("final") << QColor(0, 0, 0) << QColor(200, 100, 50) << 1.0
                               << QColor(200, 100, 50);
        QTest::newRow("alfa") << QColor(255, 255, 255, 0) << QColor(255, 255, 255, 255) << 0.5
                              << QColor(255, 255, 255, 128);
        QTest::newRow("fuera de rango")
            << QColor(10, 10, 10) << QColor(20, 20, 20) << 2.0 << QColor(20, 20, 20);
    }
    void mezclarColor() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, t);
        QFETCH(QColor, esperado);
        const QColor m = qx::mezclarColor(a, b, t);
        for (auto [x, y] : {std::pair{m.red(), esperado.red()},
                            {m.green(), esperado.green()},
                            {m.blue(), esperado.blue()},
                            {m.alpha(), esperado.alpha()}})
            QVERIFY2(qAbs(x - y) <= 1, qPrintable(m.name(QColor::HexArgb)));
    }
};

QTEST_MAIN(TestValorAnimado)
#include "test_valor_animado.moc"

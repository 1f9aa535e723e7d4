// The cartoon figure: its shapes land where the geometry puts them at any size, and it
// is only redrawn when a colour really changes.

#include "shared/widgets/monigote_widget.h"
#include "support/soporte.h"

#include <QEvent>
#include <QPainter>
#include <QTest>

using namespace qx;

namespace {

class ContadorPintado : public QObject {
public:
    int pintados = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++pintados;
        return false;
    }
};

bool parecido(QColor a, QColor b, int tol = 8) {
    return a.alpha() > 240 && qAbs(a.red() - b.red()) <= tol &&
           qAbs(a.green() - b.green()) <= tol && qAbs(a.blue() - b.blue()) <= tol;
}

}  // namespace

class TestMonigote : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometria_data() {
        QTest::addColumn<int>("lado");
        QTest::newRow("64") << 64;
        QTest::newRow("36") << 36;
        QTest::newRow("200") << 200;
    }
    void geometria() {
        QFETCH(int, lado);
        const QColor relleno = QColor::fromRgba(0xFF1A916E);
        const QColor borde = QColor::fromRgba(0xFF0F6E56);
        const QColor gafas = QColor::fromRgba(0xFF1A1A2E);
        QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            MonigoteWidget::pintar(p, QSizeF(lado, lado), relleno, borde);
        }
        const qreal w = lado;
        auto en = [&](qreal fx, qreal fy) {
            return img.pixelColor(qFloor(fx * w), qFloor(fy * w));
        };
        // Empty corners: the figure is a head and shoulders, not a square.
        QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(img.pixelColor(lado - 1, 0).alpha(), 0);
        // Head outline at the top of the circle (centre 0.28 h, radius 0.26 w).
        QVERIFY2(parecido(en(0.5, 0.28 - 0.26), borde), qPrintable(en(0.5, 0.02).name()));
        // Head fill away from shine, lenses and smile.
        QVERIFY(parecido(en(0.62, 0.12), relleno));
        // Lenses.
        QVERIFY(parecido(en(0.35, 0.31), gafas));
        QVERIFY(parecido(en(0.63, 0.31), gafas));
        // Smile at the middle of its curve (0.405 h).
        QVERIFY2(parecido(en(0.5, 0.405), borde, 24), qPrintable(en(0.5, 0.405).name()));
        // Shoulders: fill, and the outline at the bottom point (0.95 h).
        QVERIFY(parecido(en(0.75, 0.72), relleno));
        QVERIFY2(parecido(en(0.5, 0.95), borde, 24), qPrintable(en(0.5, 0.95).name()));
        // Below the shoulders' outline nothing.
        const int debajo = qCeil((0.95 + 0.03) * w) + 1;
        if (debajo < lado) QCOMPARE(img.pixelColor(lado / 2, debajo).alpha(), 0);
    }

    void soloRedibujaSiCambiaUnColor() {
        MonigoteWidget m(64, QColor::fromRgba(0xFF1A916E), QColor::fromRgba(0xFF0F6E56));
        QCOMPARE(m.size(), QSize(64, 64));
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QTest::qWait(30);
        ContadorPintado contador;
        m.installEventFilter(&contador);
        m.setColores(QColor::fromRgba(0xFF1A916E), QColor::fromRgba(0xFF0F6E56));
        QTest::qWait(50);
        QCOMPARE(contador.pintados, 0);
        m.setColorBorde(Qt::red);
        QTRY_COMPARE(contador.pintados, 1);
        QCOMPARE(m.colorBorde(), QColor(Qt::red));
        m.setSize(36);
        QCOMPARE(m.size(), QSize(36, 36));
        QTRY_VERIFY(contador.pintados >= 2);
    }
};

QTEST_MAIN(TestMonigote)
#include "test_monigote.moc"

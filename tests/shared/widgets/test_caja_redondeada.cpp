// The rounded box copied from the pixmap cache: the same pixels as the path filled in
// place, for each size, radius, pixel ratio and colour, also right after a box of the same
// size in other colours was cached.

#include "shared/widgets/marco_redondeado.h"

#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

// Each data row is painted onto equal opaque canvases, once directly with QPainter as the
// reference and then twice through qx::pintarCajaRedondeada. A red and green box of the same size
// and radius is painted before those two, so colours left over from it would show up as a
// difference. The largest gap in a colour channel decides the result.
QImage lienzoCajaRedondeada(QSize tam, qreal dpr) {
    // The buffer is in device pixels while painting stays in logical ones: 120x90 at ratio 2 gives
    // 240x180.
    QImage img(tam * dpr, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(QColor(0xF4, 0xF1, 0xEC));
    return img;
}

// Walks the bounds of `a`, so `b` must be at least as large; alpha is not compared.
int mayorDiferenciaCajaRedondeada(const QImage &a, const QImage &b) {
    int mayor = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            mayor = std::max({mayor, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return mayor;
}

}  // namespace

class PruebaCajaRedondeada : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void comoElCaminoRelleno_data() {
        QTest::addColumn<QSize>("tam");
        QTest::addColumn<qreal>("radio");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("relleno");
        QTest::addColumn<QColor>("borde");
        QTest::newRow("baldosa alta")
            << QSize(190, 120) << 8.0 << 1.0 << QColor(Qt::white) << QColor(0xC8, 0xC2, 0xB8);
        // Alpha 31 and 77 let the canvas colour through, so blending is compared too.
        QTest::newRow("botón translúcido")
            << QSize(300, 55) << 9.5 << 1.0 << QColor(0x1E, 0x88, 0xE5, 31)
            << QColor(0x1E, 0x88, 0xE5, 77);
        QTest::newRow("pantalla densa")
            << QSize(120, 90) << 8.0 << 2.0 << QColor(0x2A, 0x2A, 0x2E) << QColor(0x55, 0x55, 0x5C);
    }
    void comoElCaminoRelleno() {
        QFETCH(QSize, tam);
        QFETCH(qreal, radio);
        QFETCH(qreal, dpr);
        QFETCH(QColor, relleno);
        QFETCH(QColor, borde);
        QImage directa = lienzoCajaRedondeada(tam, dpr);
        {
            // The inner scope ends the painter before the image is read.
            QPainter p(&directa);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(borde, 1));
            p.setBrush(relleno);
            // Half a pixel inwards centres the 1-wide pen on whole pixels: 190 wide runs from 0.5
            // to 189.5.
            p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(tam)).adjusted(0.5, 0.5, -0.5, -0.5),
                              radio, radio);
        }
        // A box of the same size in other colours goes into the cache first.
        QImage otra = lienzoCajaRedondeada(tam, dpr);
        {
            QPainter p(&otra);
            qx::pintarCajaRedondeada(p, tam, 0.5, radio, Qt::red, Qt::green);
        }
        for (int vez = 0; vez < 2; ++vez) {
            QImage copiada = lienzoCajaRedondeada(tam, dpr);
            {
                QPainter p(&copiada);
                qx::pintarCajaRedondeada(p, tam, 0.5, radio, relleno, borde);
            }
            // Up to 2 levels of 255 per channel are tolerated; a failure prints the gap found.
            QVERIFY2(mayorDiferenciaCajaRedondeada(directa, copiada) <= 2,
                     qPrintable(QString::number(mayorDiferenciaCajaRedondeada(directa, copiada))));
        }
    }
};

QTEST_MAIN(PruebaCajaRedondeada)
#include "test_caja_redondeada.moc"

// A label led by an icon character, drawn through the icon picture cache: it must look
// and measure as the plain label with the same text does.

#include "shared/widgets/etiqueta_con_icono.h"
#include "shared/widgets/qx_theme.h"

#include <QImage>
#include <QLabel>
#include <QTest>

namespace {

// The box holding every pixel that differs from the corner's colour.
QRect tintaTextoConIcono(const QImage &img) {
    const QRgb fondo = img.pixel(0, 0);
    QRect caja;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != fondo) caja |= QRect(x, y, 1, 1);
    return caja;
}

// "(x,y w×h)", for a failure's message.
QString rectTextoConIcono(const QRect &r) {
    return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Pixels whose colour differs by more than a faint anti-aliasing step.
int distintosTextoConIcono(const QImage &a, const QImage &b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 96)
                ++n;
        }
    return n;
}

}  // namespace

class PruebaTextoConIcono : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qx::QXTheme::light().aplicar(); }

    void comoLaEtiquetaSencilla_data() {
        QTest::addColumn<QString>("icono");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("alineacion");
        QTest::addColumn<int>("margen");
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("ajuste");
        QTest::newRow("emoji y texto, a la izquierda")
            << QStringLiteral("⏳") << QStringLiteral("  Cargando catálogo...")
            << int(Qt::AlignLeft | Qt::AlignVCenter) << 12 << 12 << false;
        QTest::newRow("emoji solo, centrado y con ajuste")
            << QStringLiteral("⏳") << QString() << int(Qt::AlignCenter) << 0 << 14 << true;
        QTest::newRow("símbolo de un color, a la derecha")
            << QStringLiteral("▥") << QStringLiteral("  Código") << int(Qt::AlignRight) << 4 << 18
            << false;
    }
    void comoLaEtiquetaSencilla() {
        QFETCH(QString, icono);
        QFETCH(QString, texto);
        QFETCH(int, alineacion);
        QFETCH(int, margen);
        QFETCH(int, px);
        QFETCH(bool, ajuste);
        auto preparar = [&](QLabel &l) {
            QFont f = l.font();
            f.setPixelSize(px);
            l.setFont(f);
            l.setAlignment(Qt::Alignment(alineacion));
            l.setContentsMargins(margen, 6, margen, 6);
            l.setWordWrap(ajuste);
        };
        QLabel sencilla(icono + texto);
        preparar(sencilla);
        qx::EtiquetaConIcono conIcono;
        preparar(conIcono);
        conIcono.fijar(icono, texto);
        QCOMPARE(conIcono.text(), icono + texto);

        // Measured alike: the same line height, the width within a pixel.
        QVERIFY2(std::abs(conIcono.sizeHint().width() - sencilla.sizeHint().width()) <= 1,
                 qPrintable(QStringLiteral("%1 / %2")
                                .arg(conIcono.sizeHint().width())
                                .arg(sencilla.sizeHint().width())));
        QCOMPARE(conIcono.sizeHint().height(), sencilla.sizeHint().height());

        // Drawn alike at the same size: the ink in the same place, nearly every pixel equal.
        const QSize tam(360, 60);
        sencilla.resize(tam);
        conIcono.resize(tam);
        const QImage a = sencilla.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage b = conIcono.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect ta = tintaTextoConIcono(a), tb = tintaTextoConIcono(b);
        QVERIFY(!ta.isEmpty());
        const QString dondeTinta =
            rectTextoConIcono(ta) + QStringLiteral(" / ") + rectTextoConIcono(tb);
        QVERIFY2(std::abs(ta.left() - tb.left()) <= 1 && std::abs(ta.right() - tb.right()) <= 1 &&
                     std::abs(ta.top() - tb.top()) <= 1 && std::abs(ta.bottom() - tb.bottom()) <= 1,
                 qPrintable(dondeTinta));
        const int distintos = distintosTextoConIcono(a, b);
        QVERIFY2(distintos <= ta.width() * ta.height() / 20,
                 qPrintable(QString::number(distintos) + QStringLiteral(" ") + dondeTinta));
    }

    // Any other text makes it a plain label again, measured and drawn as one.
    void otroTextoEsEtiquetaSencilla() {
        qx::EtiquetaConIcono l;
        l.fijar(QStringLiteral("⏳"), {});
        l.setWordWrap(true);
        l.setText(QStringLiteral("Error: sin conexión con la base de datos"));
        QLabel sencilla(l.text());
        sencilla.setWordWrap(true);
        QCOMPARE(l.sizeHint(), sencilla.sizeHint());
        QCOMPARE(l.heightForWidth(120), sencilla.heightForWidth(120));
    }
};

QTEST_MAIN(PruebaTextoConIcono)
#include "test_texto_con_icono.moc"

// The one-line label that cuts its text to its width: in a row that shrinks and grows
// again, and when its font changes after it was laid out.

#include "shared/widgets/etiqueta_recortada.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QTest>
#include <QWidget>

using qx::EtiquetaRecortada;

namespace {

const QString kNombreLargo = QStringLiteral("Talleres Hermanos Martínez de la Sierra");

// What the label shows fits its width: whole, or cut with "…".
bool cabeEnSuAncho(const EtiquetaRecortada &l) {
    return l.fontMetrics().horizontalAdvance(l.text()) <= l.contentsRect().width();
}

}  // namespace

class PruebaEtiquetaRecortada : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The label in a row of `ancho`: whole when it fits, cut with "…" when it does not;
    // the row never grows for it, and the whole text stays in its tooltip.
    void enUnaFila_data() {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<bool>("entera");
        QTest::newRow("cabe") << 600 << true;
        QTest::newRow("no cabe") << 90 << false;
    }
    void enUnaFila() {
        QFETCH(int, ancho);
        QFETCH(bool, entera);
        QWidget fila;
        auto *caja = new QHBoxLayout(&fila);
        caja->setContentsMargins(0, 0, 0, 0);
        auto *l = new EtiquetaRecortada(kNombreLargo, &fila);
        caja->addWidget(l);
        fila.resize(ancho, 30);
        fila.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fila));
        QCOMPARE(fila.width(), ancho);
        QCOMPARE(l->text() == kNombreLargo, entera);
        if (!entera) QVERIFY(l->text().endsWith(QChar(0x2026)));
        QVERIFY2(cabeEnSuAncho(*l), qPrintable(l->text()));
        QCOMPARE(l->toolTip(), kNombreLargo);
        QCOMPARE(l->property("textoCompleto").toString(), kNombreLargo);
        // The other way round: cut becomes whole, whole becomes cut.
        fila.resize(entera ? 90 : 600, 30);
        QTRY_COMPARE(l->text() == kNombreLargo, !entera);
        QVERIFY2(cabeEnSuAncho(*l), qPrintable(l->text()));
    }

    // A larger font once laid out (a style sheet of the card, a new look) cuts the text
    // again: what was cut for the old font would run past the label's edge.
    void fuenteNuevaTrasColocarla() {
        QWidget fila;
        auto *caja = new QHBoxLayout(&fila);
        caja->setContentsMargins(0, 0, 0, 0);
        auto *l = new EtiquetaRecortada(kNombreLargo, &fila);
        caja->addWidget(l);
        fila.resize(160, 40);
        fila.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fila));
        const QString antes = l->text();
        QVERIFY(antes != kNombreLargo);
        l->setStyleSheet(QStringLiteral("font-size: 26px;"));
        QVERIFY(l->text() != antes);
        QVERIFY2(cabeEnSuAncho(*l), qPrintable(l->text()));
        // A new whole text is cut for the width it already has.
        l->setTextoCompleto(kNombreLargo + QStringLiteral(" y Asociados"));
        QVERIFY2(cabeEnSuAncho(*l), qPrintable(l->text()));
        QCOMPARE(l->toolTip(), kNombreLargo + QStringLiteral(" y Asociados"));
    }
};

QTEST_MAIN(PruebaEtiquetaRecortada)
#include "test_etiqueta_recortada.moc"

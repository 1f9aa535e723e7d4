// PDFs on screen and as images, through the viewer module the program loads on first use:
// what a readable PDF gives, and what an unreadable one does.

#include "shared/widgets/visor_pdf.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QWidget>

using namespace qx;

namespace {

// A PDF of `paginas` A4 pages.
QByteArray pdfDePruebaVisor(int paginas) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buffer);
        w.setPageSize(QPageSize(QPageSize::A4));
        QPainter p(&w);
        for (int i = 0; i < paginas; ++i) {
            if (i) w.newPage();
            p.drawText(100, 100, QStringLiteral("Página %1").arg(i + 1));
        }
    }
    return bytes;
}

}  // namespace

class TestVisorPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The module is found from the tests' folder too.
        QWidget w;
        crearVisorPdf({}, &w);
        QVERIFY2(errorModuloPdf().isEmpty(), qPrintable(errorModuloPdf()));
    }

    void pdfs_data() {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("paginas");  // 0: unreadable
        QTest::newRow("una página") << pdfDePruebaVisor(1) << 1;
        QTest::newRow("tres páginas") << pdfDePruebaVisor(3) << 3;
        QTest::newRow("vacío") << QByteArray() << 0;
        QTest::newRow("no es un PDF") << QByteArray("%PDF-1.4 roto") << 0;
    }
    void pdfs() {
        QFETCH(QByteArray, pdf);
        QFETCH(int, paginas);
        const auto imagenes = paginasPdfComoImagenes(pdf, 360);
        QCOMPARE(imagenes.has_value(), paginas > 0);
        if (imagenes) {
            QCOMPARE(imagenes->size(), paginas);
            // A4 drawn 360 px wide keeps its proportions (297 / 210).
            QCOMPARE(imagenes->front().width(), 360);
            QVERIFY(qAbs(imagenes->front().height() - 509) <= 1);
        }
        QWidget ventana;
        OpcionesVisorPdf o;
        o.paginasSeguidas = true;
        QWidget *visor = crearVisorPdf(o, &ventana);
        QCOMPARE(visor->parent(), &ventana);
        QCOMPARE(mostrarEnVisorPdf(visor, pdf), paginas > 0);
        QCOMPARE(paginasEnVisorPdf(visor), paginas);
        // Showing another PDF in the same view replaces the first.
        QVERIFY(mostrarEnVisorPdf(visor, pdfDePruebaVisor(2)));
        QCOMPARE(paginasEnVisorPdf(visor), 2);
    }
};

QTEST_MAIN(TestVisorPdf)
#include "test_visor_pdf.moc"

// The gallery of the responsible-declaration page, top and bottom of its list, in the
// light and the dark look, saved as PNG files under the build folder's galeria/.

#include "core/platform/fuentes.h"
#include "features/consultar/entorno_pantallas.h"
#include "features/verifactu/declaracion_responsable_screen.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace qx;

// For each look, the slot fills in the producer's details, builds the page inside the
// environment's stack and photographs it twice, before and after scrolling to the end.
class TestGaleriaVerifactu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        registrarFuentes();
        // The version is an application-wide value; the page must show this same text, which the
        // slot waits for before taking a picture.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.0.1"));
    }
    // The look belongs to the whole application, so the light one is put back whichever row ran
    // last.
    void cleanupTestCase() { QXTheme::light().aplicar(); }

    // The shared rows must supply the bool column "oscuro" that the slot fetches.
    void declaracion_data() { qxtest::filasTemas(); }
    void declaracion() {
        QFETCH(bool, oscuro);
        QXTheme::segun(oscuro).aplicar();
        qxtest::EntornoPantallas e;
        e.ajustes.productorNombre = QStringLiteral("Fendral Software, S.L.");
        e.ajustes.productorNif = QStringLiteral("B12345678");
        e.ajustes.productorDireccion1 = QStringLiteral("Calle Mayor 12, 2º B");
        e.ajustes.productorDireccion2 = QStringLiteral("28013 Madrid");
        e.ajustes.declaracionFechaLugar = QStringLiteral("Madrid, 1 de junio de 2026");
        e.ajustes.productorWeb = QStringLiteral("https://fendral.example");
        e.ajustes.productorEmail = QStringLiteral("contacto@fendral.example");
        auto *p = new DeclaracionResponsableScreen(*e.app);
        // addWidget makes the stack the page's parent, so the page is freed with it and needs no
        // delete here.
        e.pila->addWidget(p);
        e.pila->setCurrentWidget(p);
        e.pila->resize(1000, 700);
        e.pila->show();
        QTRY_COMPARE(p->version(), QStringLiteral("3.0.1"));
        QTest::qWait(50);
        const QString sufijo =
            oscuro ? QStringLiteral("_oscuro.png") : QStringLiteral("_claro.png");
        const QDir carpeta(qxtest::carpetaGaleria());
        QVERIFY(qxtest::fotoLegible(e.pila.get())
                    .save(carpeta.filePath("declaracion_responsable" + sufijo)));
        auto *scroll = p->findChild<QScrollArea *>();
        QVERIFY(scroll);
        // The scroll bar's maximum is known only once the page has been laid out at its size,
        // hence after the show and the waits above.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(20);
        QVERIFY(qxtest::fotoLegible(e.pila.get())
                    .save(carpeta.filePath("declaracion_responsable_final" + sufijo)));
    }
};

QTEST_MAIN(TestGaleriaVerifactu)
#include "support/textos_que_caben.h"
#include "test_galeria_verifactu.moc"

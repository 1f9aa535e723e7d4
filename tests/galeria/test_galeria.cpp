// The screenshot gallery: renders the program's screens to PNG files under the build
// folder (galeria/), so they can be looked at. Every screen joins it.

#include "app/main_window.h"
#include "support/soporte.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

class TestGaleria : public QObject {
    Q_OBJECT

    static void guardar(QWidget &w, const QString &nombre) {
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QImage img = w.grab().toImage();
        QVERIFY(!img.isNull());
        const QString ruta = QDir(qxtest::carpetaGaleria()).filePath(nombre + QStringLiteral(".png"));
        QVERIFY2(img.save(ruta), qPrintable(ruta));
    }

private Q_SLOTS:
    void ventanaPrincipal() {
        qx::MainWindow ventana;
        QCOMPARE(ventana.windowTitle(), QStringLiteral("Quexal"));
        QCOMPARE(ventana.minimumSize(), QSize(900, 600));
        ventana.resize(1280, 800);
        guardar(ventana, QStringLiteral("ventana_principal"));
        // It cannot be made smaller than its minimum.
        ventana.resize(600, 400);
        QVERIFY(ventana.width() >= 900 && ventana.height() >= 600);
    }
};

QTEST_MAIN(TestGaleria)
#include "test_galeria.moc"

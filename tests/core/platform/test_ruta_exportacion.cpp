// The path an export is written to: always directly in the folder chosen in the save
// dialog, under a safe name with the export's extension.

#include "core/platform/ruta_exportacion.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestRutaExportacion : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ruta_data() {
        QTest::addColumn<QString>("elegida");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("propuesta") << "/home/ana/Informes/informe_facturas_marzo_2025.pdf"
                                   << "/home/ana/Informes/informe_facturas_marzo_2025.pdf";
        QTest::newRow("sin extension") << "/home/ana/Informes/marzo"
                                       << "/home/ana/Informes/marzo.pdf";
        QTest::newRow("extension en mayusculas") << "/home/ana/Informes/MARZO.PDF"
                                                 << "/home/ana/Informes/MARZO.PDF";
        QTest::newRow("dos puntos y barra invertida") << "/home/ana/Informes/C:\\x.pdf"
                                                      << "/home/ana/Informes/C__x.pdf";
        QTest::newRow("nombre oculto") << "/home/ana/Informes/..pdf"
                                       << "/home/ana/Informes/pdf.pdf";
        QTest::newRow("caracter de control")
            << QStringLiteral("/home/ana/Informes/a\u0007b.pdf") << "/home/ana/Informes/a_b.pdf";
        QTest::newRow("nada") << ""
                              << "";
    }
    void ruta() {
        QFETCH(QString, elegida);
        QFETCH(QString, esperada);
        const QString r = qx::rutaExportacion(elegida, QStringLiteral("pdf"));
        QCOMPARE(r, esperada);
        if (!r.isEmpty()) QCOMPARE(QFileInfo(r).absolutePath(), QFileInfo(elegida).absolutePath());
    }
};

QTEST_GUILESS_MAIN(TestRutaExportacion)
#include "test_ruta_exportacion.moc"

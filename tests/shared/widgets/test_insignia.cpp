// The one badge of the program, in each form, over each look and in the colours the
// screens give it: its text reads on its fill in the picture itself.

#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/soporte.h"

#include <QHBoxLayout>
#include <QTest>

using namespace qx;

// Runs one case for each pairing of a look and a colour. The look is applied first, then two
// badges from crearInsignia and one from crearInsigniaCuadrada are laid out on a surface-coloured
// background, and the window is grabbed to an image. faltasDeContraste compares that image with
// the widgets, and the lines it returns are joined into the failure message, so one failing case
// lists all its shortfalls together.
class PruebaInsignia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void legibleEnCadaForma_data() {
        QTest::addColumn<bool>("oscuro");
        QTest::addColumn<QColor>("color");
        const QList<QPair<const char *, QColor>> colores = {
            {"violeta de los cierres", QColor::fromRgba(colores::violeta)},
            {"ámbar", QColor::fromRgba(colores::ambar)},
            {"verde", QColor::fromRgba(colores::secundario)},
            {"amarillo claro", QColor(0xFFB300)},
            {"azul de los tickets", QColor::fromRgba(colores::azul)},
        };
        // Two looks by five colours give ten rows, named like "ámbar, oscuro". The names stay
        // const char * because addRow formats them printf-style.
        for (bool oscuro : {false, true})
            for (const auto &[nombre, color] : colores)
                QTest::addRow("%s, %s", nombre, oscuro ? "oscuro" : "claro") << oscuro << color;
    }
    void legibleEnCadaForma() {
        QFETCH(bool, oscuro);
        QFETCH(QColor, color);
        QXTheme::segun(oscuro).aplicar();
        QWidget fondo;
        fondo.setObjectName(QStringLiteral("fondoInsignias"));
        // The look must be in force by now, since the colour is read from QXTheme::actual().
        // Selecting by object name keeps this background from cascading into the badges.
        fondo.setStyleSheet(QStringLiteral("QWidget#fondoInsignias { background: %1; }")
                                .arg(QXTheme::actual().colores().surface.name()));
        auto *fila = new QHBoxLayout(&fondo);
        fila->addWidget(crearInsignia(QStringLiteral("En reparación"), color, &fondo));
        fila->addWidget(crearInsignia(QStringLiteral("Verificación 1 de 2"), color, &fondo, 11,
                                      RellenoInsignia::Lleno));
        fila->addWidget(crearInsigniaCuadrada(QStringLiteral("Z"), color, 32, &fondo));
        fondo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fondo));
        const QImage img = fondo.grab().toImage();
        QStringList faltas;
        for (const qxtest::FaltaContraste &f : qxtest::faltasDeContraste(&fondo, img))
            faltas << f.linea;
        QVERIFY2(faltas.isEmpty(), qPrintable(faltas.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PruebaInsignia)
#include "test_insignia.moc"

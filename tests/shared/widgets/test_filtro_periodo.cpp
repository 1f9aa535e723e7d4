// The period filter as shown: which controls each kind shows, what a choice stores and
// when the screen is told to reload; the range picker with its first and last days; the
// series chips; the labelled group.

#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/reloj_instalado.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace qx;

class TestFiltroPeriodo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // TZ must be in the environment before tzset(), which makes the C library read it again.
        // The clock of 10:00 UTC used below is then 12:00 in Madrid, still 20 May.
        qputenv("TZ", "Europe/Madrid");
        tzset();
        QXTheme::light().aplicar();
    }

    void controlesPorTipo() {
        // Installed before the widget is built, so that the filter starts in May 2025 whatever the
        // real date is.
        qxtest::RelojInstalado reloj(QDateTime(QDate(2025, 5, 20), QTime(10, 0), Qt::UTC));
        FiltroPeriodoWidget w;
        // isVisible() is false for a child whose window is not shown, so the visibility checks
        // need this call.
        w.show();
        QSignalSpy cambios(&w, &FiltroPeriodoWidget::cambiado);
        QVERIFY(w.chipTipo(TipoPeriodo::porMes)->isChecked());
        QVERIFY(w.chipMes(5)->isChecked());
        QCOMPARE(w.chipMes(1)->text(), QStringLiteral("Ene"));
        QVERIFY(w.desplegableAnio()->isVisible());
        QCOMPARE(w.desplegableAnio()->count(), 1);
        QVERIFY(!w.chipTrimestre(1)->isVisible());

        QTest::mouseClick(w.chipMes(2), Qt::LeftButton);
        QCOMPARE(cambios.count(), 1);
        QCOMPARE(w.filtro().mes(), 2);
        QCOMPARE(w.filtro().leyenda(), QStringLiteral("febrero 2025"));

        // Changing the kind counts as a choice by itself: the filter moves to the quarter holding
        // the month picked before, February being replaced by May's quarter only in what is
        // checked below.
        QTest::mouseClick(w.chipTipo(TipoPeriodo::porTrimestre), Qt::LeftButton);
        QCOMPARE(cambios.count(), 2);
        QVERIFY(w.chipTrimestre(2)->isVisible());
        QVERIFY(w.chipTrimestre(2)->isChecked());  // the quarter of May
        QVERIFY(!w.chipMes(2)->isVisible());
        QTest::mouseClick(w.chipTrimestre(4), Qt::LeftButton);
        QCOMPARE(w.filtro().leyenda(), QStringLiteral("T4 2025"));

        // Setting the years sends no signal: the count goes from 3 after the click on T4 to 4 only
        // with the year chosen next.
        w.fijarAnios({2025, 2024, 2023});
        QCOMPARE(w.desplegableAnio()->count(), 3);
        // activated is Qt's signal for a choice made by the user; setCurrentIndex() would not send
        // it. Index 2 of {2025, 2024, 2023} is 2023.
        w.desplegableAnio()->activated(2);
        QCOMPARE(w.filtro().anio(), 2023);
        QCOMPARE(cambios.count(), 4);

        QTest::mouseClick(w.chipTipo(TipoPeriodo::porAnio), Qt::LeftButton);
        QVERIFY(w.desplegableAnio()->isVisible());
        QVERIFY(!w.chipTrimestre(1)->isVisible());
        QCOMPARE(w.filtro().leyenda(), QStringLiteral("2023"));
        // Back to months: the month chosen before is still chosen.
        QTest::mouseClick(w.chipTipo(TipoPeriodo::porMes), Qt::LeftButton);
        QVERIFY(w.chipMes(2)->isChecked());
        QCOMPARE(cambios.count(), 6);
    }

    void fechasAbreElSelector() {
        qxtest::RelojInstalado reloj(QDateTime(QDate(2025, 5, 20), QTime(10, 0), Qt::UTC));
        FiltroPeriodoWidget w;
        w.show();
        w.fijarAnios({2025, 2024, 2022});
        QSignalSpy cambios(&w, &FiltroPeriodoWidget::cambiado);
        QDate primero, ultimo;
        // Empty for the first click, which the filter takes as a cancelled dialog, and filled
        // before the second one.
        std::optional<RangoDias> respuesta;
        w.fijarSelectorRango(
            [&](QWidget *, QDate p, QDate u,
                std::optional<RangoDias>) -> QCoro::Task<std::optional<RangoDias>> {
                primero = p;
                ultimo = u;
                co_return respuesta;
            });

        // Cancelled: the kind is "Fechas", nothing is asked.
        QTest::mouseClick(w.chipTipo(TipoPeriodo::porFecha), Qt::LeftButton);
        // The limits run from 1 January of the oldest year in the list, 2022, to today by the
        // installed clock, and not to the end of 2025.
        QCOMPARE(primero, QDate(2022, 1, 1));
        QCOMPARE(ultimo, QDate(2025, 5, 20));
        QCOMPARE(w.filtro().tipo(), TipoPeriodo::porFecha);
        QCOMPARE(cambios.count(), 0);
        QVERIFY(!w.filtro().consultable());
        QVERIFY(!w.etiquetaRango()->isVisible());
        QVERIFY(!w.desplegableAnio()->isVisible());

        respuesta = RangoDias{QDate(2025, 3, 1), QDate(2025, 3, 31)};
        // Pressing the chip that is already chosen opens the selector again; without that, a
        // cancelled range could not be retried from here.
        QTest::mouseClick(w.chipTipo(TipoPeriodo::porFecha), Qt::LeftButton);
        QCOMPARE(cambios.count(), 1);
        QVERIFY(w.etiquetaRango()->isVisible());
        QCOMPARE(w.etiquetaRango()->text(), QStringLiteral("01/03/2025 → 31/03/2025"));
        QCOMPARE(w.filtro().leyenda(), QStringLiteral("01/03/2025 \u2013 31/03/2025"));
    }

    void dialogoDeRango() {
        DialogRangoFechas d(QDate(2024, 1, 1), QDate(2025, 5, 20), std::nullopt);
        QVERIFY(!d.botonAceptar()->isEnabled());
        d.pulsarDia(QDate(2025, 3, 10));
        QVERIFY(!d.botonAceptar()->isEnabled());
        d.pulsarDia(QDate(2025, 3, 2));  // before the start: the two swap
        QCOMPARE(d.rango(),
                 std::optional<RangoDias>(RangoDias{QDate(2025, 3, 2), QDate(2025, 3, 10)}));
        QVERIFY(d.botonAceptar()->isEnabled());
        // The last day allowed is 20 May, so 1 June neither enters the range nor starts a new one:
        // 2 to 10 March stays.
        d.pulsarDia(QDate(2025, 6, 1));  // after the last day: ignored
        QVERIFY(d.rango().has_value());
        d.pulsarDia(QDate(2025, 4, 1));  // a third click starts again
        QVERIFY(!d.rango());
        QCOMPARE(d.calendario()->minimumDate(), QDate(2024, 1, 1));
        QCOMPARE(d.calendario()->maximumDate(), QDate(2025, 5, 20));

        // 2024 is a leap year, so 29 February is a valid QDate. A range passed in is complete from
        // the start, with no day pressed.
        const RangoDias previo{QDate(2024, 2, 1), QDate(2024, 2, 29)};
        DialogRangoFechas conPrevio(QDate(2024, 1, 1), QDate(2025, 5, 20), previo);
        QCOMPARE(conPrevio.rango(), std::optional<RangoDias>(previo));
    }

    void elegirDevuelveLoAceptado() {
        QWidget ventana;
        ventana.show();
        bool aceptar = true;
        // Queued before elegir() is called, because the test then waits for the dialog's answer
        // and could not press anything itself. The timer fires once the event loop runs, when the
        // dialog can be found under ventana.
        QTimer::singleShot(0, [&] {
            auto *d = ventana.findChild<DialogRangoFechas *>();
            QVERIFY(d);
            d->pulsarDia(QDate(2025, 1, 5));
            d->pulsarDia(QDate(2025, 1, 9));
            if (aceptar)
                d->botonAceptar()->click();
            else
                d->botonCancelar()->click();
        });
        auto r = qxtest::esperar(
            DialogRangoFechas::elegir(&ventana, QDate(2024, 1, 1), QDate(2025, 5, 20), {}));
        QCOMPARE(r, std::optional<RangoDias>(RangoDias{QDate(2025, 1, 5), QDate(2025, 1, 9)}));
        aceptar = false;
        // Cancelling with no day pressed must give an empty optional, not a range.
        QTimer::singleShot(0, [&] {
            auto *d = ventana.findChild<DialogRangoFechas *>();
            QVERIFY(d);
            d->botonCancelar()->click();
        });
        r = qxtest::esperar(
            DialogRangoFechas::elegir(&ventana, QDate(2024, 1, 1), QDate(2025, 5, 20), {}));
        QVERIFY(!r);
    }

    void grupoDeSeries() {
        GrupoSeries g;
        g.show();
        QSignalSpy elegidas(&g, &GrupoSeries::cambiada);
        g.fijarSeries({QStringLiteral("A")});
        QVERIFY(!g.isVisible());  // one series: no group
        g.fijarSeries({QStringLiteral("A"), QStringLiteral("B")});
        QVERIFY(g.isVisible());
        // Read after the series are set: index 0 is the chip for all of them and the series follow
        // in order, so "B" is at 2.
        const auto chips = g.chips();
        QCOMPARE(chips.size(), size_t(3));
        QCOMPARE(chips[0]->text(), QStringLiteral("Todas"));
        QCOMPARE(chips[2]->text(), QStringLiteral("Serie B"));
        QVERIFY(chips[0]->isChecked());
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(g.serie(), std::optional<QString>(QStringLiteral("B")));
        QVERIFY(chips[2]->isChecked() && !chips[0]->isChecked());
        QTest::mouseClick(chips[0], Qt::LeftButton);
        // "Todas" is stored as no series at all, not as a text of its own.
        QVERIFY(!g.serie());
        // Two clicks, two signals: neither call to fijarSeries() announced a change.
        QCOMPARE(elegidas.count(), 2);
    }

    void grupoEtiquetado() {
        auto *dentro = new QLabel(QStringLiteral("contenido"));
        GrupoFiltro g(QStringLiteral("PERÍODO"), QColor(0x7864C8), dentro);
        g.resize(400, 80);
        QCOMPARE(g.titulo()->text(), QStringLiteral("PERÍODO"));
        QCOMPARE(g.titulo()->font().pointSizeF(), 9.0);
        // 0.9 × 64 is 57.6, so the spacing kept is 57/64 (0.891) or 58/64 (0.906); both are within
        // the 0.02 allowed.
        QVERIFY(qAbs(g.titulo()->font().letterSpacing() - 0.9) < 0.02);  // kept in 1/64 steps
        QImage img(g.size(), QImage::Format_ARGB32);
        img.fill(Qt::white);
        // DrawChildren alone leaves out the window background, which would otherwise cover the
        // white the tint is measured against.
        g.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        // The bar at the left in the colour; the box tinted at 5 % over white.
        QCOMPARE(img.pixelColor(1, 40).rgb(), QColor(0x7864C8).rgb());
        // A point well away from the bar. Red is 120 in the group's colour, so 5 % of it over
        // white gives 0.05 × 120 + 0.95 × 255, about 248, inside the limits checked next.
        const QColor tinte = img.pixelColor(200, 70);
        QVERIFY2(tinte.red() < 255 && tinte.red() > 240, qPrintable(tinte.name()));
    }
};

// Creates the QApplication that widgets need and runs the slots. The .moc include after it is
// required because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestFiltroPeriodo)
#include "test_filtro_periodo.moc"

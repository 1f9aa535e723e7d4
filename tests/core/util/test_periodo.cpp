// The period filter's state: the bounds of every kind sent as UTC instants (Madrid, with
// quarter 4, a leap year and the two clock-change days), the years offered, the captions
// and how choices move the state.

#include "core/util/fechas.h"
#include "core/util/filtro_periodo.h"

#include <QTest>

#include <ctime>

using namespace qx;

// Both types travel through test columns: the kind of period in limites and leyenda, and the list
// of years in aniosOfrecidos.
Q_DECLARE_METATYPE(qx::TipoPeriodo)
Q_DECLARE_METATYPE(std::vector<int>)

class TestPeriodo : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The bounds are local midnights, so the expected UTC texts hold just for this zone, and it
    // has to be set before the first date is converted.
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    // Each kind reads its own columns. The others carry unrelated values, such as month 5 in the
    // quarter rows, so a bound computed from the wrong field would show.
    void limites_data() {
        QTest::addColumn<TipoPeriodo>("tipo");
        QTest::addColumn<int>("anio");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("trimestre");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fin");
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hasta");
        // An invalid date, which limites takes to mean that no range is given.
        const QDate x;
        const auto mes = TipoPeriodo::porMes, tri = TipoPeriodo::porTrimestre,
                   anio = TipoPeriodo::porAnio, fecha = TipoPeriodo::porFecha;
        // March: winter start, summer end (the clocks go forward on the 30th).
        QTest::newRow("marzo") << mes << 2025 << 3 << 1 << x << x << "2025-02-28T23:00:00.000Z"
                               << "2025-03-31T22:00:00.000Z";
        // The end is the start of 1 January 2026 in Madrid, still 31 December in UTC. Adding one
        // to month 12 has to carry into the next year.
        QTest::newRow("diciembre pasa de anio")
            << mes << 2025 << 12 << 4 << x << x << "2025-11-30T23:00:00.000Z"
            << "2025-12-31T23:00:00.000Z";
        QTest::newRow("febrero bisiesto")
            << mes << 2024 << 2 << 1 << x << x << "2024-01-31T23:00:00.000Z"
            << "2024-02-29T23:00:00.000Z";
        QTest::newRow("febrero no bisiesto")
            << mes << 2025 << 2 << 1 << x << x << "2025-01-31T23:00:00.000Z"
            << "2025-02-28T23:00:00.000Z";
        QTest::newRow("T1") << tri << 2025 << 5 << 1 << x << x << "2024-12-31T23:00:00.000Z"
                            << "2025-03-31T22:00:00.000Z";
        // It starts at the very instant T1 ends. The end bound is exclusive, so adjoining periods
        // neither overlap nor leave a gap.
        QTest::newRow("T2") << tri << 2025 << 5 << 2 << x << x << "2025-03-31T22:00:00.000Z"
                            << "2025-06-30T22:00:00.000Z";
        // 1 October still has summer time, hence 22:00, while 1 January has winter time, hence
        // 23:00: each bound takes the offset of its own day.
        QTest::newRow("T4 hasta enero siguiente")
            << tri << 2025 << 5 << 4 << x << x << "2025-09-30T22:00:00.000Z"
            << "2025-12-31T23:00:00.000Z";
        QTest::newRow("anio bisiesto")
            << anio << 2024 << 5 << 2 << x << x << "2023-12-31T23:00:00.000Z"
            << "2024-12-31T23:00:00.000Z";
        // The last day of a range is included: from 1 March to 1 March ends where 2 March begins.
        QTest::newRow("un dia") << fecha << 2025 << 5 << 2 << QDate(2025, 3, 1) << QDate(2025, 3, 1)
                                << "2025-02-28T23:00:00.000Z"
                                << "2025-03-01T23:00:00.000Z";
        // The day the clocks go forward has 23 hours and the one they go back 25: the
        // end is the start of the next day, never the last day plus 24 hours.
        QTest::newRow("dia de 23 horas") << fecha << 2025 << 5 << 2 << QDate(2025, 3, 30)
                                         << QDate(2025, 3, 30) << "2025-03-29T23:00:00.000Z"
                                         << "2025-03-30T22:00:00.000Z";
        // From 22:00 on the 25th to 23:00 on the 26th there are 25 hours.
        QTest::newRow("dia de 25 horas") << fecha << 2025 << 5 << 2 << QDate(2025, 10, 26)
                                         << QDate(2025, 10, 26) << "2025-10-25T22:00:00.000Z"
                                         << "2025-10-26T23:00:00.000Z";
        QTest::newRow("29 de febrero") << fecha << 2025 << 5 << 2 << QDate(2024, 2, 29)
                                       << QDate(2024, 2, 29) << "2024-02-28T23:00:00.000Z"
                                       << "2024-02-29T23:00:00.000Z";
        // A range given backwards is put in order: 31 March to 1 March gives the same bounds as
        // the "marzo" row.
        QTest::newRow("rango al reves") << fecha << 2025 << 5 << 2 << QDate(2025, 3, 31)
                                        << QDate(2025, 3, 1) << "2025-02-28T23:00:00.000Z"
                                        << "2025-03-31T22:00:00.000Z";
        // An empty desde stands for no limits at all, not for an empty bound.
        QTest::newRow("fechas sin rango") << fecha << 2025 << 5 << 2 << x << x << ""
                                          << "";
    }
    void limites() {
        QFETCH(TipoPeriodo, tipo);
        QFETCH(int, anio);
        QFETCH(int, mes);
        QFETCH(int, trimestre);
        QFETCH(QDate, inicio);
        QFETCH(QDate, fin);
        QFETCH(QString, desde);
        QFETCH(QString, hasta);
        std::optional<RangoDias> rango;
        // Just the rows by date have a range; the other kinds get an empty optional and must still
        // produce their limits.
        if (inicio.isValid()) rango = RangoDias{inicio, fin};
        const auto l = limitesPeriodo(tipo, anio, mes, trimestre, rango);
        // Without limits there is nothing to dereference, so the method stops here.
        if (desde.isEmpty()) {
            QVERIFY(!l);
            return;
        }
        QVERIFY(l);
        QCOMPARE(QString::fromStdString(l->desdeUtc()), desde);
        QCOMPARE(QString::fromStdString(l->hastaUtc()), hasta);
        // Both bounds are the start of a local day.
        QCOMPARE(l->desde.toLocalTime().time(), QTime(0, 0));
        // This would catch an end reckoned as 24 hours after the last midnight: on 30 March, with
        // its 23 hours, it would fall at 01:00 local time.
        QCOMPARE(l->hasta.toLocalTime().time(), QTime(0, 0));
    }

    void aniosOfrecidos_data() {
        QTest::addColumn<bool>("hayFilas");
        QTest::addColumn<QString>("masAntiguo");
        QTest::addColumn<std::vector<int>>("esperado");
        QTest::newRow("sin filas") << false << "" << std::vector<int>{2025};
        QTest::newRow("desde 2022")
            << true << "2022-06-01T10:00:00.000Z" << std::vector<int>{2025, 2024, 2023, 2022};
        // The stored year, not the local one (that is already 2021 in Madrid).
        QTest::newRow("nochevieja en utc") << true << "2020-12-31T23:30:00.000Z"
                                           << std::vector<int>{2025, 2024, 2023, 2022, 2021, 2020};
        // The form with a space and a short offset is read like the ISO one.
        QTest::newRow("forma de postgres")
            << true << "2023-01-01 00:00:00+00" << std::vector<int>{2025, 2024, 2023};
        QTest::newRow("este anio") << true << "2025-01-05T08:00:00.000Z" << std::vector<int>{2025};
        // A text that cannot be read does not throw; the current year alone is offered.
        QTest::newRow("ilegible") << true << "ayer" << std::vector<int>{2025};
        QTest::newRow("vacio") << true << "" << std::vector<int>{2025};
        // An oldest year later than the current one must not give an empty or upward list: the
        // current year is still offered.
        QTest::newRow("en el futuro")
            << true << "2027-03-01T00:00:00.000Z" << std::vector<int>{2025};
    }
    void aniosOfrecidos() {
        QFETCH(bool, hayFilas);
        QFETCH(QString, masAntiguo);
        QFETCH(std::vector<int>, esperado);
        std::optional<std::string> valor;
        // An empty text with hayFilas true is passed as a value, which differs from having no
        // rows, though both lead to the same list.
        if (hayFilas) valor = masAntiguo.toStdString();
        // The qx:: is needed in spite of the using directive: inside the class the plain name
        // finds the test method, which hides the free function.
        QCOMPARE(qx::aniosOfrecidos(2025, valor), esperado);
    }

    void aniosTrasFallo() {
        // The current year and the four before it, newest first. The extra parentheses keep the
        // commas of the braces from splitting the macro's arguments.
        QCOMPARE(qx::aniosTrasFallo(2025), (std::vector<int>{2025, 2024, 2023, 2022, 2021}));
    }

    void leyenda_data() {
        QTest::addColumn<TipoPeriodo>("tipo");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("trimestre");
        QTest::addColumn<bool>("conRango");
        QTest::addColumn<QString>("esperada");
        QTest::newRow("mes") << TipoPeriodo::porMes << 3 << 1 << false << "marzo 2025";
        QTest::newRow("septiembre") << TipoPeriodo::porMes << 9 << 3 << false << "septiembre 2025";
        // The caption shows the quarter chosen, not the one month 3 belongs to.
        QTest::newRow("trimestre") << TipoPeriodo::porTrimestre << 3 << 4 << false << "T4 2025";
        QTest::newRow("anio") << TipoPeriodo::porAnio << 3 << 1 << false << "2025";
        // The dates come from the range alone: they are in 2026 although the filter's year is
        // 2025.
        QTest::newRow("fechas") << TipoPeriodo::porFecha << 3 << 1 << true
                                << "01/03/2026 \u2013 31/03/2026";
        QTest::newRow("fechas sin rango")
            << TipoPeriodo::porFecha << 3 << 1 << false << "Fecha personalizada";
    }
    void leyenda() {
        QFETCH(TipoPeriodo, tipo);
        QFETCH(int, mes);
        QFETCH(int, trimestre);
        QFETCH(bool, conRango);
        QFETCH(QString, esperada);
        FiltroPeriodo f(QDate(2025, 6, 10));
        f.elegirMes(mes);
        f.elegirTrimestre(trimestre);
        if (conRango)
            f.elegirRango(RangoDias{QDate(2026, 3, 1), QDate(2026, 3, 31)});
        else if (tipo == TipoPeriodo::porFecha)
            f.elegirRango(std::nullopt);
        // Comes last because elegirRango changes the kind as well; the caption has to be read with
        // the kind the row asks for.
        f.elegirTipo(tipo);
        QCOMPARE(f.leyenda(), esperada);
    }

    void mesesAbreviados() {
        QCOMPARE(nombreMesAbreviado(1), QStringLiteral("Ene"));
        QCOMPARE(nombreMesAbreviado(5), QStringLiteral("May"));
        QCOMPARE(nombreMesAbreviado(12), QStringLiteral("Dic"));
        // Full names are in lower case and the short ones start with a capital.
        QCOMPARE(nombreMes(8), QStringLiteral("agosto"));
        // A month outside the calendar gives an empty string, not an error.
        QCOMPARE(nombreMesAbreviado(13), QString());
    }

    void estadoInicialYElecciones() {
        FiltroPeriodo f(QDate(2025, 8, 20));
        QCOMPARE(f.tipo(), TipoPeriodo::porMes);
        QCOMPARE(f.anio(), 2025);
        QCOMPARE(f.mes(), 8);
        // The quarter is derived from the starting day: August falls in July to September, the
        // third.
        QCOMPARE(f.trimestre(), 3);
        QVERIFY(!f.rango());
        QCOMPARE(f.anios(), std::vector<int>{2025});

        // Month and quarter survive a change of kind.
        f.elegirMes(2);
        f.elegirTipo(TipoPeriodo::porTrimestre);
        f.elegirTrimestre(1);
        f.elegirTipo(TipoPeriodo::porMes);
        QCOMPARE(f.mes(), 2);
        QCOMPARE(f.trimestre(), 1);

        // With "Fechas" and no range there is nothing to ask.
        f.elegirRango(std::nullopt);
        // Asking for dates without giving a range still changes the kind, which leaves the filter
        // with nothing to query until a range arrives.
        QCOMPARE(f.tipo(), TipoPeriodo::porFecha);
        QVERIFY(!f.consultable());
        const RangoDias r{QDate(2025, 7, 1), QDate(2025, 7, 15)};
        f.elegirRango(r);
        QVERIFY(f.consultable());
        // A cancelled picker keeps the range held before.
        f.elegirTipo(TipoPeriodo::porAnio);
        // With a range already held, an empty choice does not clear it; it just returns to the
        // kind by date.
        f.elegirRango(std::nullopt);
        QCOMPARE(f.tipo(), TipoPeriodo::porFecha);
        QCOMPARE(f.rango(), std::optional<RangoDias>(r));

        // The selected year heads the dropdown when it is not offered.
        f.fijarAnios({2025, 2024});
        // The first day that can be picked is 1 January of the oldest year offered, here 2024.
        QCOMPARE(f.primerDiaSeleccionable(), QDate(2024, 1, 1));
        f.elegirAnio(2019);
        // 2019 is put in front and not sorted into place, so the selection is visible even though
        // fijarAnios did not include it.
        QCOMPARE(f.aniosDesplegable(), (std::vector<int>{2019, 2025, 2024}));
        f.elegirAnio(2024);
        // A selected year that is already offered is not repeated or moved.
        QCOMPARE(f.aniosDesplegable(), (std::vector<int>{2025, 2024}));
        f.fijarAnios({});
        // With no years offered there is no oldest one to start from, and the fixed day 1 January
        // 2020 applies.
        QCOMPARE(f.primerDiaSeleccionable(), QDate(2020, 1, 1));
    }
};

QTEST_GUILESS_MAIN(TestPeriodo)
#include "test_periodo.moc"

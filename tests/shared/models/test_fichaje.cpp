// Worked periods of the time clock: durations across midnight and the clock changes of
// Europe/Madrid, open periods counted up to "now", rows without a readable entry left
// out of every total, and the bounds of the report's periods as whole local days.

#include "core/util/fechas.h"
#include "shared/models/fichaje.h"

#include <QTest>

#include <ctime>

using namespace qx;

namespace {

// The text must be one that leerFechaIso can read: its result is dereferenced with no check, so
// only well-formed literals belong here.
QDateTime utc(const char *iso) { return *leerFechaIso(iso); }

// Builds a row as the table would hold it and passes it through Fichaje::fromRow, so every test
// here exercises the reader as well. A null pointer becomes a JSON null, which is how a missing
// entry or exit is expressed.
Fichaje periodo(const std::string &nombre, const char *entrada, const char *salida) {
    Json fila = {{"empleado_id", "e-" + nombre}, {"empleado_nombre", nombre}};
    fila["entrada"] = entrada ? Json(entrada) : Json();
    fila["salida"] = salida ? Json(salida) : Json();
    return Fichaje::fromRow(fila);
}

}  // namespace

// Each test with a _data twin runs once per row that the twin adds. The expected instants hold
// only in the Europe/Madrid zone, which main sets before the tests run.
class TestFichaje : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Hours per period: exit minus entry in real elapsed time, or up to "now" while open.
    void duracion_data() {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("salida");  // empty: open
        // An empty text means the period is closed and "now" should not matter; duracion then
        // passes a moment in 2030.
        QTest::addColumn<QString>("ahora");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QString>("horas");
        // Hours as a decimal number, rounded to two places.
        QTest::addColumn<double>("excel");
        // The 59 seconds are dropped, not rounded up: 2759 s count as 45 whole minutes. The
        // decimal value follows the same rule, 45 / 60 = 0.75, where the raw seconds would give
        // 0.77.
        QTest::newRow("45 minutos") << "2025-06-10T07:00:00Z"
                                    << "2025-06-10T07:45:59Z"
                                    << ""
                                    << "45m"
                                    << "0h 45m" << 0.75;
        // Minutes are padded to two digits after the hours. 425 minutes / 60 = 7.083, expected as
        // 7.08.
        QTest::newRow("7 h 5 min") << "2025-06-10T07:00:00Z"
                                   << "2025-06-10T14:05:00Z"
                                   << ""
                                   << "7h 05m"
                                   << "7h 05m" << 7.08;
        QTest::newRow("7 h 30 min") << "2025-06-10T07:00:00Z"
                                    << "2025-06-10T14:30:00Z"
                                    << ""
                                    << "7h 30m"
                                    << "7h 30m" << 7.5;
        // 22:00 to 06:00 local in winter: across midnight, 8 hours.
        QTest::newRow("medianoche") << "2025-01-14T21:00:00Z"
                                    << "2025-01-15T05:00:00Z"
                                    << ""
                                    << "8h 00m"
                                    << "8h 00m" << 8.0;
        // 30 March 2025: 01:30 CET to 04:30 CEST is two hours, not three.
        QTest::newRow("cambio a verano") << "2025-03-30T00:30:00Z"
                                         << "2025-03-30T02:30:00Z"
                                         << ""
                                         << "2h 00m"
                                         << "2h 00m" << 2.0;
        // 26 October 2025: 22:00 CEST to 06:00 CET is nine hours.
        QTest::newRow("cambio a invierno") << "2025-10-25T20:00:00Z"
                                           << "2025-10-26T05:00:00Z"
                                           << ""
                                           << "9h 00m"
                                           << "9h 00m" << 9.0;
        // 07:00 to 09:10 is 130 minutes, and 130 / 60 = 2.1667 rounds up to 2.17.
        QTest::newRow("abierto cuenta hasta ahora") << "2025-06-10T07:00:00Z"
                                                    << ""
                                                    << "2025-06-10T09:10:00Z"
                                                    << "2h 10m"
                                                    << "2h 10m" << 2.17;
        // An exit that can't be read counts as no exit, so the period runs to 07:20. With zero
        // hours the two texts differ: one leaves the hours out, the other keeps "0h".
        QTest::newRow("salida ilegible: abierto") << "2025-06-10T07:00:00Z"
                                                  << "ayer"
                                                  << "2025-06-10T07:20:00Z"
                                                  << "20m"
                                                  << "0h 20m" << 0.33;
    }
    void duracion() {
        QFETCH(QString, entrada);
        QFETCH(QString, salida);
        QFETCH(QString, ahora);
        QFETCH(QString, etiqueta);
        QFETCH(QString, horas);
        QFETCH(double, excel);
        // The byte arrays need names because periodo receives bare pointers into them; they must
        // outlive that call.
        const QByteArray e = entrada.toUtf8(), s = salida.toUtf8();
        // An empty exit is passed as null, not as an empty text, so the row holds a JSON null.
        const Fichaje f = periodo("Ana", e.constData(), salida.isEmpty() ? nullptr : s.constData());
        // For closed periods "now" lies years after the exit, so a duration measured to "now" by
        // mistake could not match the expected one.
        const QDateTime momento =
            ahora.isEmpty() ? utc("2030-01-01T00:00:00Z") : utc(ahora.toUtf8().constData());
        const auto d = f.duracionSegundos(momento);
        // QVERIFY leaves the function when it fails, which keeps the dereferences below from
        // touching an empty result.
        QVERIFY(d);
        QCOMPARE(duracionLabel(*d), etiqueta);
        QCOMPARE(fmtDuracion(*d), horas);
        QCOMPARE(horasDecimales(*d), excel);
    }

    // A row whose entry is missing or unreadable is invalid: no duration, never "now".
    void entradaInvalida_data() {
        QTest::addColumn<QString>("entrada");
        // A null QString, as opposed to an empty one, is what entradaInvalida turns into a null
        // entry.
        QTest::newRow("nula") << QString();
        QTest::newRow("ilegible") << QStringLiteral("no es una fecha");
    }
    void entradaInvalida() {
        QFETCH(QString, entrada);
        const QByteArray e = entrada.toUtf8();
        const Fichaje f =
            periodo("Ana", entrada.isNull() ? nullptr : e.constData(), "2025-06-10T14:00:00Z");
        QVERIFY(!f.valido());
        // The exit is readable and a "now" is given, yet neither may stand in for the entry.
        QVERIFY(!f.duracionSegundos(utc("2025-06-10T15:00:00Z")));
    }

    // The summary sums per name in order of first appearance, counts open periods up to
    // now and leaves invalid rows out of every total.
    void resumen() {
        // Luis appears twice with another name between, Ana has one open and one invalid row, and
        // "Luis Pérez" checks that names are matched whole, not by their beginning.
        const std::vector<Fichaje> filas{
            periodo("Luis", "2025-06-10T07:00:00Z", "2025-06-10T07:45:00Z"),
            periodo("Ana", "2025-06-10T06:00:00Z", nullptr),
            periodo("Luis", "2025-06-09T07:00:00Z", "2025-06-09T14:05:00Z"),
            periodo("Ana", nullptr, "2025-06-09T15:00:00Z"),
            periodo("Luis Pérez", "2025-06-08T07:00:00Z", "2025-06-08T08:00:00Z"),
        };
        const ResumenHoras r = resumirHoras(filas, utc("2025-06-10T08:30:00Z"));
        // The size is checked first because the lines below index the vector up to 2.
        QCOMPARE(r.porNombre.size(), std::size_t(3));
        QCOMPARE(r.porNombre[0].first, std::string("Luis"));
        // 45 min + 7 h 05 min.
        QCOMPARE(fmtDuracion(r.porNombre[0].second), QStringLiteral("7h 50m"));
        QCOMPARE(r.porNombre[1].first, std::string("Ana"));
        // Only the open row counts, from 06:00 to the 08:30 passed as "now".
        QCOMPARE(fmtDuracion(r.porNombre[1].second), QStringLiteral("2h 30m"));
        QCOMPARE(r.porNombre[2].first, std::string("Luis Pérez"));
        // 7 h 50 min + 2 h 30 min + 1 h. The row without an entry adds nothing.
        QCOMPARE(fmtDuracion(r.total), QStringLiteral("11h 20m"));
        QCOMPARE(r.invalidos, 1);
    }

    // Period bounds: from 00:00 of the first local day to 00:00 of the day after the
    // last (excluded), so a whole last day counts whatever its length.
    void limites_data() {
        QTest::addColumn<int>("periodo");
        QTest::addColumn<QDate>("hoy");
        // A null date in this column or the next means that no date was chosen; limites passes it
        // as an empty optional.
        QTest::addColumn<QDate>("desde");
        QTest::addColumn<QDate>("hasta");
        QTest::addColumn<QString>("desdeUtc");
        QTest::addColumn<QString>("hastaUtc");
        // The last day included, one day before the local date of the excluded upper bound.
        QTest::addColumn<QDate>("ultimoDia");
        const int semana = int(PeriodoHorario::semana), mes = int(PeriodoHorario::mes),
                  pers = int(PeriodoHorario::personalizado);
        // Sunday closes the week that began on Monday 9 June. Midnight in Madrid is 22:00 UTC of
        // the day before in summer.
        QTest::newRow("semana en domingo")
            << semana << QDate(2025, 6, 15) << QDate() << QDate() << "2025-06-08T22:00:00.000Z"
            << "2025-06-15T22:00:00.000Z" << QDate(2025, 6, 15);
        // Monday opens the same week, so the bounds equal those of the row above.
        QTest::newRow("semana en lunes")
            << semana << QDate(2025, 6, 9) << QDate() << QDate() << "2025-06-08T22:00:00.000Z"
            << "2025-06-15T22:00:00.000Z" << QDate(2025, 6, 15);
        // The week of the spring change: 167 hours long.
        QTest::newRow("semana del cambio a verano")
            << semana << QDate(2025, 3, 30) << QDate() << QDate() << "2025-03-23T23:00:00.000Z"
            << "2025-03-30T22:00:00.000Z" << QDate(2025, 3, 30);
        // The month starts in summer time and ends in winter time, so its bounds fall at 22:00 and
        // 23:00 UTC: 745 hours, not 744.
        QTest::newRow("mes de octubre con cambio")
            << mes << QDate(2025, 10, 26) << QDate() << QDate() << "2025-09-30T22:00:00.000Z"
            << "2025-10-31T23:00:00.000Z" << QDate(2025, 10, 31);
        QTest::newRow("febrero bisiesto")
            << mes << QDate(2024, 2, 10) << QDate() << QDate() << "2024-01-31T23:00:00.000Z"
            << "2024-02-29T23:00:00.000Z" << QDate(2024, 2, 29);
        QTest::newRow("personalizado sin fechas: el mes")
            << pers << QDate(2025, 6, 15) << QDate() << QDate() << "2025-05-31T22:00:00.000Z"
            << "2025-06-30T22:00:00.000Z" << QDate(2025, 6, 30);
        // The chosen dates win over the month of "hoy". First and last day are the same, and the
        // range still covers its 25 hours.
        QTest::newRow("personalizado un día de cambio")
            << pers << QDate(2025, 6, 15) << QDate(2025, 10, 26) << QDate(2025, 10, 26)
            << "2025-10-25T22:00:00.000Z"
            << "2025-10-26T23:00:00.000Z" << QDate(2025, 10, 26);
    }
    void limites() {
        QFETCH(int, periodo);
        QFETCH(QDate, hoy);
        QFETCH(QDate, desde);
        QFETCH(QDate, hasta);
        QFETCH(QString, desdeUtc);
        QFETCH(QString, hastaUtc);
        QFETCH(QDate, ultimoDia);
        const auto l = limitesHorario(PeriodoHorario(periodo), hoy,
                                      desde.isValid() ? std::optional(desde) : std::nullopt,
                                      hasta.isValid() ? std::optional(hasta) : std::nullopt);
        QVERIFY(l);
        // Comparing UTC text to the millisecond pins the exact instant.
        QCOMPARE(QString::fromStdString(fechaIsoUtc(l->desde)), desdeUtc);
        QCOMPARE(QString::fromStdString(fechaIsoUtc(l->hasta)), hastaUtc);
        QCOMPARE(l->ultimoDia(), ultimoDia);
    }

    // This period is not bounded by dates, so the result must be empty.
    void ultimos10SinLimites() {
        QVERIFY(!limitesHorario(PeriodoHorario::ultimos10, QDate(2025, 6, 15)));
    }
};

// Written by hand because the zone must be set, and reread by tzset, before any date is converted
// to local time. Under another zone the day bounds would shift. The result of qExec becomes the
// exit code, so failures reach the caller.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QCoreApplication app(argc, argv);
    TestFichaje t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_fichaje.moc"

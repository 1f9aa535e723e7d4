#include "core/util/duracion.h"
#include "core/util/fechas.h"

#include <QTest>

#include <ctime>

namespace {

QDateTime utc(const char *iso) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    t.setTimeSpec(Qt::UTC);
    return t;
}

QDateTime local(int a, int m, int d, int h, int min, int s = 0, int ms = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min, s, ms), Qt::LocalTime);
}

}  // namespace

class TestFechas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        tzset();
    }

    // The zone fixed at start-up is the system's own: only an unset TZ is filled in, and
    // local times read the same before and after.
    void zonaLocalFijadaEsLaDelSistema() {
        qunsetenv("TZ");
        tzset();
        const qint64 antes = local(2025, 7, 1, 0, 0).toMSecsSinceEpoch();
        qx::fijarZonaLocal();
#ifdef Q_OS_LINUX
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
#endif
        tzset();
        QCOMPARE(local(2025, 7, 1, 0, 0).toMSecsSinceEpoch(), antes);
        qputenv("TZ", "Europe/Madrid");
        qx::fijarZonaLocal();
        QCOMPARE(qgetenv("TZ"), QByteArray("Europe/Madrid"));
        tzset();
    }

    void escrituraEnUtc_data() {
        QTest::addColumn<QDateTime>("instante");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("invierno") << local(2025, 3, 1, 0, 0) << "2025-02-28T23:00:00.000Z";
        QTest::newRow("verano") << local(2025, 7, 1, 0, 0) << "2025-06-30T22:00:00.000Z";
        QTest::newRow("cambio de anio")
            << local(2025, 1, 1, 0, 30, 0, 250) << "2024-12-31T23:30:00.250Z";
        QTest::newRow("ya en utc") << utc("2025-03-05T10:15:42.007") << "2025-03-05T10:15:42.007Z";
        QTest::newRow("con desfase")
            << QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::OffsetFromUTC, -5 * 3600)
            << "2025-03-05T15:00:00.000Z";
        QTest::newRow("no valida") << QDateTime() << "";
    }
    void escrituraEnUtc() {
        QFETCH(QDateTime, instante);
        QFETCH(QString, esperado);
        QCOMPARE(QString::fromStdString(qx::fechaIsoUtc(instante)), esperado);
    }

    void escrituraEnHoraLocal_data() {
        QTest::addColumn<QDateTime>("instante");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("utc de verano") << utc("2025-06-30T22:00:00") << "2025-07-01T00:00:00.000";
        QTest::newRow("local") << local(2025, 3, 1, 9, 5, 7, 12) << "2025-03-01T09:05:07.012";
        QTest::newRow("no valida") << QDateTime() << "";
    }
    void escrituraEnHoraLocal() {
        QFETCH(QDateTime, instante);
        QFETCH(QString, esperado);
        QCOMPARE(QString::fromStdString(qx::fechaIsoLocal(instante)), esperado);
    }

    // Every form gives the right instant; texts with a zone come back in UTC, texts
    // without one in local time.
    void lectura_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("instanteUtc");
        QTest::addColumn<bool>("enUtc");
        QTest::newRow("propia") << "2025-02-28T23:00:00.000Z"
                                << "2025-02-28T23:00:00.000Z" << true;
        QTest::newRow("desfase") << "2025-03-01T00:00:00+01:00"
                                 << "2025-02-28T23:00:00.000Z" << true;
        QTest::newRow("desfase negativo sin dos puntos") << "2025-03-01T10:15:00-0330"
                                                         << "2025-03-01T13:45:00.000Z" << true;
        QTest::newRow("postgres horas") << "2025-03-01 00:00:00+00"
                                        << "2025-03-01T00:00:00.000Z" << true;
        QTest::newRow("postgres microsegundos") << "2025-03-01T00:00:00.123456+00:00"
                                                << "2025-03-01T00:00:00.123Z" << true;
        QTest::newRow("fraccion cortada, no redondeada") << "2025-03-01T23:59:59.9999Z"
                                                         << "2025-03-01T23:59:59.999Z" << true;
        QTest::newRow("fraccion corta con coma") << "2025-03-01T00:00:00,5Z"
                                                 << "2025-03-01T00:00:00.500Z" << true;
        QTest::newRow("minusculas") << "2025-03-01t00:00:00z"
                                    << "2025-03-01T00:00:00.000Z" << true;
        QTest::newRow("sin zona invierno") << "2025-03-01T00:00:00"
                                           << "2025-02-28T23:00:00.000Z" << false;
        QTest::newRow("sin zona verano, sin segundos") << "2025-07-01T00:00"
                                                       << "2025-06-30T22:00:00.000Z" << false;
        QTest::newRow("solo fecha") << "2025-03-01"
                                    << "2025-02-28T23:00:00.000Z" << false;
        // 02:30 on the last Sunday of March does not exist in Madrid: 03:30 CEST.
        QTest::newRow("hueco de primavera") << "2025-03-30T02:30:00"
                                            << "2025-03-30T01:30:00.000Z" << false;
        QTest::newRow("despues del hueco") << "2025-03-30T03:00:00"
                                           << "2025-03-30T01:00:00.000Z" << false;
    }
    void lectura() {
        QFETCH(QString, texto);
        QFETCH(QString, instanteUtc);
        QFETCH(bool, enUtc);
        const auto leida = qx::leerFechaIso(texto.toStdString());
        QVERIFY(leida.has_value());
        QVERIFY(leida->isValid());
        QCOMPARE(QString::fromStdString(qx::fechaIsoUtc(*leida)), instanteUtc);
        QCOMPARE(leida->timeSpec(), enUtc ? Qt::UTC : Qt::LocalTime);
    }

    void lecturaRechaza_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("vacio") << "";
        QTest::newRow("palabra") << "hoy";
        QTest::newRow("30 de febrero") << "2025-02-30";
        QTest::newRow("mes 13") << "2025-13-01T00:00:00Z";
        QTest::newRow("hora 24") << "2025-03-01T24:00:00Z";
        QTest::newRow("minuto 60") << "2025-03-01T10:60Z";
        QTest::newRow("segundo 60") << "2025-03-01T10:00:60Z";
        QTest::newRow("anio de dos cifras") << "25-03-01";
        QTest::newRow("barras") << "2025/03/01";
        QTest::newRow("separador sin hora") << "2025-03-01T";
        QTest::newRow("punto sin fraccion") << "2025-03-01T00:00:00.Z";
        QTest::newRow("desfase a medias") << "2025-03-01T00:00:00+01:";
        QTest::newRow("desfase imposible") << "2025-03-01T00:00:00+24:00";
        QTest::newRow("blanco antes de la zona") << "2025-03-01T00:00:00 +01:00";
        QTest::newRow("basura al final") << "2025-03-01T00:00:00Zx";
        QTest::newRow("blanco delante") << " 2025-03-01";
    }
    void lecturaRechaza() {
        QFETCH(QString, texto);
        QVERIFY(!qx::leerFechaIso(texto.toStdString()).has_value());
    }

    // What the screens show and the year a number takes, on both sides of midnight,
    // in winter and in summer time.
    void presentacionEnHoraLocal_data() {
        QTest::addColumn<QDateTime>("instante");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("fechaHora");
        QTest::addColumn<int>("anio");
        QTest::newRow("nochevieja en utc, anio nuevo aqui")
            << utc("2024-12-31T23:30:00") << "01/01/2025"
            << "01/01/2025 00:30" << 2025;
        QTest::newRow("ultimo minuto del anio") << utc("2025-12-31T22:59:00") << "31/12/2025"
                                                << "31/12/2025 23:59" << 2025;
        QTest::newRow("primero de julio") << utc("2025-06-30T22:00:00") << "01/07/2025"
                                          << "01/07/2025 00:00" << 2025;
        QTest::newRow("ya local") << local(2025, 3, 1, 9, 5) << "01/03/2025"
                                  << "01/03/2025 09:05" << 2025;
        QTest::newRow("no valida") << QDateTime() << ""
                                   << "" << 0;
    }
    void presentacionEnHoraLocal() {
        QFETCH(QDateTime, instante);
        QFETCH(QString, fecha);
        QFETCH(QString, fechaHora);
        QFETCH(int, anio);
        QCOMPARE(qx::formatearFecha(instante), fecha);
        QCOMPARE(qx::formatearFechaHora(instante), fechaHora);
        QCOMPARE(qx::anioLocal(instante), anio);
    }

    // Each form, of an instant moved to local time and of the same date-time's own
    // fields: 23:30 UTC on the last day of February is already 1 March in Madrid.
    void formas_data() {
        QTest::addColumn<int>("forma");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("campos");
        QTest::addColumn<QString>("patron");
        using F = qx::FormaFecha;
        QTest::newRow("día") << int(F::Dia) << "01/03/2025"
                             << "28/02/2025"
                             << "dd/MM/yyyy";
        QTest::newRow("día y hora") << int(F::DiaHora) << "01/03/2025 00:30"
                                    << "28/02/2025 23:30"
                                    << "dd/MM/yyyy HH:mm";
        QTest::newRow("día corto") << int(F::DiaCorto) << "01/03/25"
                                   << "28/02/25"
                                   << "dd/MM/yy";
        QTest::newRow("día corto y hora") << int(F::DiaCortoHora) << "01/03/25 00:30"
                                          << "28/02/25 23:30"
                                          << "dd/MM/yy HH:mm";
        QTest::newRow("día y mes") << int(F::DiaMes) << "01/03"
                                   << "28/02"
                                   << "dd/MM";
    }
    void formas() {
        QFETCH(int, forma);
        QFETCH(QString, local);
        QFETCH(QString, campos);
        QFETCH(QString, patron);
        const auto f = qx::FormaFecha(forma);
        const QDateTime instante = utc("2025-02-28T23:30:00");
        QCOMPARE(qx::formatearFecha(instante, f), local);
        QCOMPARE(qx::formatearCamposFecha(instante, f), campos);
        QCOMPARE(qx::patronFecha(f), patron);
        QCOMPARE(qx::formatearFecha(QDateTime(), f), QString());
        QCOMPARE(qx::formatearCamposFecha(QDateTime(), f), QString());
    }

    // A time written and read back keeps its local day and time.
    void idaYVuelta() {
        const QDateTime original = local(2025, 1, 1, 0, 30, 15, 120);
        const auto leida = qx::leerFechaIso(qx::fechaIsoUtc(original));
        QVERIFY(leida.has_value());
        const QDateTime enPantalla = qx::enHoraLocal(*leida);
        QCOMPARE(enPantalla, original);
        QCOMPARE(enPantalla.date(), QDate(2025, 1, 1));
        QCOMPARE(enPantalla.time(), QTime(0, 30, 15, 120));
        const auto localLeida = qx::leerFechaIso(qx::fechaIsoLocal(original));
        QVERIFY(localLeida.has_value());
        QCOMPARE(*localLeida, original);
    }

    // The four forms of a duration, at the edges the receipts and screens show.
    void duraciones_data() {
        QTest::addColumn<qint64>("segundos");
        QTest::addColumn<int>("forma");
        QTest::addColumn<QString>("texto");
        using F = qx::FormaDuracion;
        QTest::newRow("cierre 45 min") << qint64(45 * 60) << int(F::Minutos) << "45 min";
        QTest::newRow("cierre 2h 5min") << qint64(125 * 60 + 59) << int(F::Minutos) << "2h 5min";
        QTest::newRow("cierre 1h 0min") << qint64(3600) << int(F::Minutos) << "1h 0min";
        QTest::newRow("turno 45min") << qint64(45 * 60) << int(F::MinutosJuntos) << "45min";
        QTest::newRow("turno 2h 5min") << qint64(125 * 60) << int(F::MinutosJuntos) << "2h 5min";
        QTest::newRow("fichaje 45m") << qint64(45 * 60 + 30) << int(F::Reloj) << "45m";
        QTest::newRow("fichaje 7h 05m") << qint64(425 * 60) << int(F::Reloj) << "7h 05m";
        QTest::newRow("total 0h 45m") << qint64(45 * 60) << int(F::RelojConHoras) << "0h 45m";
        QTest::newRow("total 7h 05m") << qint64(425 * 60) << int(F::RelojConHoras) << "7h 05m";
        QTest::newRow("negativa") << qint64(-90) << int(F::Reloj) << "0m";
    }
    void duraciones() {
        QFETCH(qint64, segundos);
        QFETCH(int, forma);
        QFETCH(QString, texto);
        QCOMPARE(qx::formatearDuracion(segundos, qx::FormaDuracion(forma)), texto);
    }
};

QTEST_GUILESS_MAIN(TestFechas)
#include "test_fechas.moc"

/*
 * Checks the till journal kept on disk as one JSON object per line, comparing what is written with
 * the exact text expected. Each test makes a journal on a temporary folder, records an opening or
 * a closing and reads the file back. Key order, number format and local times are therefore part
 * of what is fixed here. The time zone is set once before all tests, because both the event times
 * and the registration time are written in local time. Failed writes and invalid names must not
 * reach the caller.
 */
#include "shared/services/caja_log_local.h"

#include "core/platform/clock.h"
#include "support/soporte.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <ctime>

using qx::CajaLogLocal;
using qx::Json;

namespace {

// A missing, unreadable or empty file gives an empty list. A file with one finished line gives two
// items, the second empty, so a size of 2 also proves the closing "\n".
QStringList lineas(const QString &ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString todo = QString::fromUtf8(f.readAll());
    if (todo.isEmpty()) return {};
    return todo.split(QLatin1Char('\n'));  // the last item is what follows the last "\n"
}

// A time on a winter day, when Madrid is one hour ahead of UTC.
QDateTime local(int h, int m, int s, int ms) {
    return QDateTime(QDate(2025, 3, 1), QTime(h, m, s, ms), Qt::LocalTime);
}

}  // namespace

class TestCajaLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qputenv("TZ", "Europe/Madrid");
        // Makes the C library read TZ again; without it the local times could still follow the
        // machine's own zone.
        tzset();
    }

    void aperturaYCierre() {
        const QString carpeta = qxtest::carpetaTemporal();
        // 21:00:00.250 UTC is 22:00:00.250 in Madrid on this date, the "registradoEn" expected in
        // both lines.
        qx::FakeClock reloj(QDateTime(QDate(2025, 3, 1), QTime(21, 0, 0, 250), Qt::UTC));
        qx::Clock::Instalado instalado(&reloj);
        const CajaLogLocal diario(carpeta);
        QCOMPARE(diario.ruta(), carpeta + "/caja_log.jsonl");
        QVERIFY(!QFile::exists(diario.ruta()));

        diario.apertura({.abiertaEn = local(9, 0, 0, 123),
                         .cajaId = "c1",
                         .efectivoInicial = 50,
                         .operadorNombre = "Ana"});
        QStringList l = lineas(diario.ruta());
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[1], QString());
        // The cash of 50 must come out as 50.0: amounts keep a decimal part even when whole, while
        // the counts further down, such as 2 and 1, do not.
        QCOMPARE(l[0],
                 QStringLiteral(
                     R"({"tipo":"apertura","cajaId":"c1","abiertaEn":"2025-03-01T09:00:00.123",)"
                     R"("efectivoInicial":50.0,"operadorNombre":"Ana",)"
                     R"("registradoEn":"2025-03-01T22:00:00.250"})"));

        diario.cierre({.cajaId = "c1",
                       .cerradaEn = local(21, 30, 0, 0),
                       .cierreNombre = "Luis",
                       .numTickets = 3,
                       .ticketsPorMetodo = {{"efectivo", 2}, {"tarjeta", 1}},
                       .totalesPorMetodo = {{"efectivo", 20}, {"tarjeta", 7.5}},
                       .totalVentas = 27.5});
        l = lineas(diario.ruta());
        // Two lines plus the empty end: the closing was added after the opening and did not
        // replace it.
        QCOMPARE(l.size(), 3);
        QVERIFY(l[0].startsWith(QLatin1String(R"({"tipo":"apertura")")));
        QCOMPARE(l[1],
                 QStringLiteral(
                     R"({"tipo":"cierre","cajaId":"c1","cerradaEn":"2025-03-01T21:30:00.000",)"
                     R"("totalVentas":27.5,"numTickets":3,)"
                     R"("totalesPorMetodo":{"efectivo":20.0,"tarjeta":7.5},)"
                     R"("ticketsPorMetodo":{"efectivo":2,"tarjeta":1},)"
                     R"("cierreNombre":"Luis","registradoEn":"2025-03-01T22:00:00.250"})"));
    }

    void cierreSinTickets() {
        const CajaLogLocal diario(qxtest::carpetaTemporal());
        // Only the closing time is filled in, so the rest shows the defaults: a missing till id is
        // written as null, a missing name as "", and the empty maps as {} rather than null.
        CajaLogLocal::Cierre c;
        c.cerradaEn = local(20, 0, 0, 0);
        diario.cierre(c);
        const QStringList l = lineas(diario.ruta());
        QCOMPARE(l.size(), 2);
        const Json j = Json::parse(l[0].toStdString());
        QVERIFY(j["cajaId"].is_null());
        QVERIFY(j["numTickets"] == Json(0));
        // The comparison with 0 would also accept 0.0, so the number types are checked apart.
        QVERIFY(j["numTickets"].is_number_integer());
        QVERIFY(j["totalVentas"].is_number_float());
        QVERIFY(j["totalesPorMetodo"] == Json::object());
        QVERIFY(j["ticketsPorMetodo"] == Json::object());
        QVERIFY(j["cierreNombre"] == Json(""));
    }

    // Nothing reaches the caller when the file cannot be written; the line is lost.
    void fallosSeIgnoran() {
        const QString carpeta = qxtest::carpetaTemporal();
        QVERIFY(QDir(carpeta).mkdir("caja_log.jsonl"));  // a folder where the file should be
        const CajaLogLocal diario(carpeta);
        CajaLogLocal::Apertura a;
        a.cajaId = "c1";
        diario.apertura(a);
        // The folder is still there, so the failed write did not remove or replace what was in its
        // way.
        QVERIFY(QFileInfo(diario.ruta()).isDir());
    }

    // Text that is not valid UTF-8 in a name does not cost the line.
    void nombreConBytesInvalidos() {
        const CajaLogLocal diario(qxtest::carpetaTemporal());
        // \xE9 is "é" in Latin-1, but alone at the end of the text it is an incomplete UTF-8
        // sequence, which a strict JSON writer refuses.
        diario.apertura({.abiertaEn = local(9, 0, 0, 0),
                         .cajaId = "c1",
                         .efectivoInicial = 0,
                         .operadorNombre = std::string("Jos\xE9")});
        const QStringList l = lineas(diario.ruta());
        QCOMPARE(l.size(), 2);
        QVERIFY(Json::accept(l[0].toStdString()));
    }

    // Without a device, or with one that is not the principal, nothing is to be recorded; a
    // default device counts as not principal.
    void soloElDispositivoPrincipal() {
        qx::Dispositivo d;
        QVERIFY(!CajaLogLocal::registraEn(nullptr));
        QVERIFY(!CajaLogLocal::registraEn(&d));
        d.esPrincipal = true;
        QVERIFY(CajaLogLocal::registraEn(&d));
    }
};

QTEST_GUILESS_MAIN(TestCajaLog)
#include "test_caja_log.moc"

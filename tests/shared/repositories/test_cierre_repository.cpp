// One company's closings: the last closing's instant, and the workshop period (tickets
// since the last closing up to the closing instant, cancelled ones left out) recorded
// as a "periodo_taller" closing. Another company's rows never count.

#include "support/dos_empresas.h"

#include "core/util/fechas.h"
#include "shared/repositories/cierre_repository.h"

#include <QTest>

using namespace qxtest;
using qx::Json;

namespace {

QDateTime utc(int h, int m) { return QDateTime(QDate(2025, 6, 10), QTime(h, m), Qt::UTC); }

void ticket(DosEmpresas &d, const std::string &empresa, const QDateTime &creado, double total,
            Json metodo, const char *estado = "cobrado") {
    esperar(d.backend.insert("tickets", Json{{"id", qx::nuevoUuid()},
                                             {"empresa_id", empresa},
                                             {"total", total},
                                             {"metodo_pago", metodo},
                                             {"estado", estado},
                                             {"created_at", qx::fechaIsoUtc(creado)}}));
}

void cierre(DosEmpresas &d, const std::string &empresa, Json cerradaEn) {
    esperar(d.backend.insert(
        "cierres",
        Json{{"id", qx::nuevoUuid()}, {"empresa_id", empresa}, {"cerrada_en", cerradaEn}}));
}

}  // namespace

class TestCierreRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The newest closing of the company; a newer one of another company and a row
    // without a closing time never hide it.
    void ultimoCierre() {
        DosEmpresas d;
        qx::CierreRepository a(d.backend, d.a);
        QCOMPARE(esperar(a.ultimoCierre()), std::optional<QDateTime>());
        cierre(d, d.a, qx::fechaIsoUtc(utc(8, 0)));
        cierre(d, d.a, qx::fechaIsoUtc(utc(9, 30)));
        cierre(d, d.a, Json());
        cierre(d, d.b, qx::fechaIsoUtc(utc(12, 0)));
        QCOMPARE(esperar(a.ultimoCierre()), std::optional(utc(9, 30)));
        qx::CierreRepository b(d.backend, d.b);
        QCOMPARE(esperar(b.ultimoCierre()), std::optional(utc(12, 0)));
    }

    // The period adds up the company's tickets after `desde` and up to `hasta`
    // (inclusive), without the cancelled ones; one without a method is cash.
    void periodo_data() {
        QTest::addColumn<bool>("conInicio");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("tickets");
        QTest::addColumn<QString>("porMetodo");  // JSON object, in the order first met
        QTest::newRow("desde el último cierre")
            << true << 17.5 << 2 << R"({"tarjeta": 10.0, "efectivo": 7.5})";
        QTest::newRow("sin cierre previo")
            << false << 20.5 << 3 << R"({"efectivo": 10.5, "tarjeta": 10.0})";
    }
    void periodo() {
        QFETCH(bool, conInicio);
        QFETCH(double, total);
        QFETCH(int, tickets);
        QFETCH(QString, porMetodo);
        DosEmpresas d;
        ticket(d, d.a, utc(9, 0), 3, "efectivo");  // the closing instant itself: before
        ticket(d, d.a, utc(9, 30), 10, "tarjeta");
        ticket(d, d.a, utc(10, 0), 7.5, Json());                  // no method: cash
        ticket(d, d.a, utc(10, 15), 100, "efectivo", "anulado");  // cancelled
        ticket(d, d.a, utc(11, 0), 50, "efectivo");               // after the closing instant
        ticket(d, d.b, utc(10, 0), 999, "efectivo");              // another company
        qx::CierreRepository r(d.backend, d.a);
        const std::optional<QDateTime> desde = conInicio ? std::optional(utc(9, 0)) : std::nullopt;
        const auto p = esperar(r.periodo(desde, utc(10, 30)));
        QCOMPARE(p.totalVentas, total);
        QCOMPARE(p.numTickets, tickets);
        Json metodos = Json::object();
        for (const auto &[m, v] : p.porMetodo) metodos[m] = v;
        QCOMPARE(QString::fromStdString(metodos.dump()),
                 QString::fromStdString(Json::parse(porMetodo.toStdString()).dump()));
    }

    // The recorded period is a closing of the company that becomes its last closing.
    void registrarPeriodo() {
        DosEmpresas d;
        qx::CierreRepository r(d.backend, d.a);
        qx::CierreRepository::Periodo p;
        p.totalVentas = 17.5;
        p.numTickets = 2;
        p.porMetodo = {{"tarjeta", 10.0}, {"efectivo", 7.5}};
        esperar(r.registrarPeriodo(utc(9, 0), utc(10, 30), p));
        const Json filas = d.backend.seleccionar(qx::Query("cierres").eq("empresa_id", d.a));
        QCOMPARE(int(filas.size()), 1);
        const Json &f = filas.at(0);
        QCOMPARE(QString::fromStdString(f.at("tipo_cierre").get<std::string>()),
                 QStringLiteral("periodo_taller"));
        QCOMPARE(qx::leerFechaIso(f.at("abierta_en").get<std::string>()), std::optional(utc(9, 0)));
        QCOMPARE(qx::leerFechaIso(f.at("cerrada_en").get<std::string>()),
                 std::optional(utc(10, 30)));
        QCOMPARE(f.at("total_ventas").get<double>(), 17.5);
        QCOMPARE(f.at("num_tickets").get<int>(), 2);
        QCOMPARE(f.at("totales_por_metodo").at("tarjeta").get<double>(), 10.0);
        QCOMPARE(esperar(r.ultimoCierre()), std::optional(utc(10, 30)));
        QVERIFY(d.backend.seleccionar(qx::Query("cierres").eq("empresa_id", d.b)).empty());
    }
};

QTEST_GUILESS_MAIN(TestCierreRepository)
#include "test_cierre_repository.moc"

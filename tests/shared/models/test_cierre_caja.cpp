// Reading a cierres row: what each column gives when present, empty or of the wrong
// type, the key order of the per-method maps, local times, and the duration.

#include "shared/models/cierre_caja.h"

#include "apoyo_filas.h"

#include <QTest>

using qx::CierreCaja;
using qx::Json;
using namespace qxtest;

namespace {

// A till closing as the till writes it.
Json filaTurno() {
    // The values are picked to tell readings apart. "tarjeta" comes before "efectivo", so a map
    // sorted by key would show up. The cash count 3.9 has to come out as 3, which rounding would
    // turn into 4. The whole number 40 must still read as an amount.
    return json(QStringLiteral(
        R"({"id": "c1", "empresa_id": "e1", "caja_id": "s1",
            "abierta_en": "2025-06-10T06:00:00.000Z", "cerrada_en": "2025-06-10T14:30:00.000Z",
            "efectivo_inicial": 50.5, "total_ventas": 120.25, "num_tickets": 7,
            "operador_nombre": "Ana", "cierre_nombre": "Luis", "tipo_cierre": "dia",
            "totales_por_metodo": {"tarjeta": 80.25, "efectivo": 40},
            "tickets_por_metodo": {"tarjeta": 4, "efectivo": 3.9}})"));
}

// Every field of a record as one comparable JSON value.
Json describir(const CierreCaja &c) {
    // Each map becomes an array of [key, value] pairs, because an array comparison also checks the
    // order of the keys.
    Json totales = Json::array(), tickets = Json::array();
    for (const auto &[k, v] : c.totalesPorMetodo) totales.push_back({k, v});
    for (const auto &[k, v] : c.ticketsPorMetodo) tickets.push_back({k, v});
    // An absent name becomes null, which keeps it distinct from an empty string.
    auto opcional = [](const std::optional<std::string> &t) {
        return t ? Json(*t) : Json(nullptr);
    };
    // Values are matched by position, so a change to this order means changing each expected array
    // in lectura_data. The three identifiers are left out, so lectura shows only that a row
    // without caja_id is accepted.
    return {momento(c.abiertaEn),
            momento(c.cerradaEn),
            c.efectivoInicial,
            c.totalVentas,
            c.numTickets,
            opcional(c.operadorNombre),
            opcional(c.cierreNombre),
            c.tipoCierre,
            totales,
            tickets};
}

}  // namespace

// The tests are tables: Qt Test runs a slot once for each row of its _data slot, and "cambios"
// holds the JSON laid over filaTurno() for that row.
class TestCierreCaja : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the other slots. The expected local times need it: 06:00 UTC in June is
    // 08:00 in Madrid.
    void initTestCase() { zonaMadrid(); }

    void lectura_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("esperado");  // describir() of the record
        QTest::newRow("cierre de turno, horas locales de verano, orden de las claves")
            << "{}"
            << R"(["2025-06-10T08:00:00.000 local", "2025-06-10T16:30:00.000 local", 50.5, 120.25, 7, "Ana", "Luis",
                   "dia", [["tarjeta", 80.25], ["efectivo", 40.0]], [["tarjeta", 4], ["efectivo", 3]]])";
        // A missing opening float reads as 0, while missing names stay absent. An empty map gives
        // an empty list.
        QTest::newRow("periodo de taller: sin caja, efectivo ni nombres")
            << R"({"caja_id": "<falta>", "efectivo_inicial": "<falta>", "operador_nombre": "<falta>",
                   "cierre_nombre": "<falta>", "abierta_en": null, "tipo_cierre": "periodo_taller",
                   "tickets_por_metodo": {}})"
            << R"(["nada", "2025-06-10T16:30:00.000 local", 0.0, 120.25, 7, null, null, "periodo_taller",
                   [["tarjeta", 80.25], ["efectivo", 40.0]], []])";
        // Null and missing columns both take defaults here. The base row says "dia", so "turno"
        // can only come from the default for a null tipo_cierre.
        QTest::newRow("columnas vacías")
            << R"({"total_ventas": null, "num_tickets": null, "tipo_cierre": null,
                   "totales_por_metodo": null, "tickets_por_metodo": "<falta>", "cerrada_en": "<falta>"})"
            << R"(["2025-06-10T08:00:00.000 local", "nada", 50.5, 0.0, 0, "Ana", "Luis", "turno", [], []])";
        // Text that is no date leaves the time empty and raises no error.
        QTest::newRow("total entero y fecha que no se lee")
            << R"({"total_ventas": 25, "abierta_en": "ayer"})"
            << R"(["nada", "2025-06-10T16:30:00.000 local", 50.5, 25.0, 7, "Ana", "Luis", "dia",
                   [["tarjeta", 80.25], ["efectivo", 40.0]], [["tarjeta", 4], ["efectivo", 3]]])";
        // Summer time began on 30 March 2025, so 22:30 UTC plus two hours is 00:30 on the next
        // day, in another month. The "+00:00" suffix must read the same as "Z".
        QTest::newRow("fin de marzo en UTC es 1 de abril en Madrid")
            << R"({"cerrada_en": "2025-03-31T22:30:00.000Z", "abierta_en": "2025-03-31T20:00:00+00:00"})"
            << R"(["2025-03-31T22:00:00.000 local", "2025-04-01T00:30:00.000 local", 50.5, 120.25, 7, "Ana", "Luis",
                   "dia", [["tarjeta", 80.25], ["efectivo", 40.0]], [["tarjeta", 4], ["efectivo", 3]]])";
    }
    void lectura() {
        QFETCH(QString, cambios);
        QFETCH(QString, esperado);
        QCOMPARE_JSON(describir(qx::CierreCaja::fromRow(conCambios(filaTurno(), cambios))),
                      json(esperado));
    }

    void rechazos_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<QString>("clave");
        QTest::newRow("id numérico") << R"({"id": 5})"
                                     << "id";
        QTest::newRow("sin id") << R"({"id": "<falta>"})"
                                << "id";
        // The column may be missing, but a value of the wrong type is refused.
        QTest::newRow("caja_id numérico") << R"({"caja_id": 3})"
                                          << "caja_id";
        // The total count refuses a fraction, whereas a count inside tickets_por_metodo is cut to
        // a whole number.
        QTest::newRow("num_tickets real") << R"({"num_tickets": 2.5})"
                                          << "num_tickets";
        QTest::newRow("total en texto") << R"({"total_ventas": "12"})"
                                        << "total_ventas";
        QTest::newRow("efectivo en texto") << R"({"efectivo_inicial": "5"})"
                                           << "efectivo_inicial";
        QTest::newRow("tipo numérico") << R"({"tipo_cierre": 1})"
                                       << "tipo_cierre";
        QTest::newRow("totales en texto JSON") << R"({"totales_por_metodo": "{}"})"
                                               << "totales_por_metodo";
        // The key reported is the column, not the "efectivo" entry inside it.
        QTest::newRow("importe en texto") << R"({"totales_por_metodo": {"efectivo": "3"}})"
                                          << "totales_por_metodo";
        // Null is accepted for the whole column but not for an entry within the map.
        QTest::newRow("cuenta nula") << R"({"tickets_por_metodo": {"efectivo": null}})"
                                     << "tickets_por_metodo";
    }
    void rechazos() {
        QFETCH(QString, cambios);
        QFETCH(QString, clave);
        // Built outside the lambda, so claveRechazada only sees what fromRow throws.
        const Json f = conCambios(filaTurno(), cambios);
        QCOMPARE(claveRechazada([&] { qx::CierreCaja::fromRow(f); }), clave);
    }

    void duracion_data() {
        QTest::addColumn<QString>("cambios");
        QTest::addColumn<qint64>("ms");  // -1: none
        QTest::newRow("turno de 8 h 30") << "{}" << qint64(8.5 * 3600 * 1000);
        // One second before the opening gives -1000: a negative span is kept, not clamped to zero
        // or dropped.
        QTest::newRow("cierre antes de la apertura")
            << R"({"cerrada_en": "2025-06-10T05:59:59.000Z"})" << qint64(-1000);
        QTest::newRow("sin apertura") << R"({"abierta_en": null})" << qint64(-1);
        QTest::newRow("cierre ilegible") << R"({"cerrada_en": "x"})" << qint64(-1);
    }
    void duracion() {
        QFETCH(QString, cambios);
        QFETCH(qint64, ms);
        const auto d = qx::CierreCaja::fromRow(conCambios(filaTurno(), cambios)).duracion();
        // The count is compared in milliseconds. Since -1 stands for no duration, a row cannot use
        // it to expect a real span of -1 ms.
        QCOMPARE(d ? qint64(d->count()) : qint64(-1), ms);
    }
};

QTEST_GUILESS_MAIN(TestCierreCaja)
#include "test_cierre_caja.moc"

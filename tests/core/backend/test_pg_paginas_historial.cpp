// The pages and series of the long histories answer alike on both engines: the hosted
// database's pagina_tickets, renglones_tickets, pagina_documentos, series_tickets and
// series_documentos (PostgreSQL 15, as a company's account) and the embedded engine's
// give the same rows in the same order, the same count and the same series for each case;
// the narrow rows of renglones_tickets carry the values of the whole rows; another
// company's call is refused by the hosted one.

#include "core/backend/pg/base_quexal.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "support/backend_memoria.h"
#include "support/soporte.h"

#include <QDateTime>
#include <QTest>

#include <set>

using qx::Json;
using namespace qxtest::pg;

namespace {

const QString BDPgPaginas = QStringLiteral("quexal");

// Builds 130 tickets whose columns vary with different divisors of i, so that empty, odd and plain
// values meet in many combinations. Company B gets i = 0, 29, 58, 87 and 116, which leaves 125 for
// company A.
Json ticketsPgPaginas() {
    Json filas = Json::array();
    // Four instants for 130 rows leave over thirty tickets sharing each one. The date alone cannot
    // settle the order of a page, so the number and the id, which the page cursor also carries,
    // have to break the ties.
    const char *instantes[] = {"2025-03-01T10:00:00.000Z", "2025-03-02T10:00:00.000Z",
                               "2025-03-03T10:00:00.000Z", "2025-04-01T10:00:00.000Z"};
    for (int i = 0; i < 130; ++i) {
        Json f{{"id", idDesordenado(i)},
               {"empresa_id", i % 29 == 0 ? kEmpresaB : kEmpresaA},
               {"numero", (i % 10 == 0 ? "T%" : "T2025/") + std::to_string(i)},
               {"fecha_hora", instantes[i % 4]},
               {"total", i % 13 == 0 ? -4.5 : 10 + i * 0.25}};
        // The null test comes first, so i = 33 has no series although it divides by 3.
        f["serie"] = i % 11 == 0 ? Json() : Json(i % 3 == 0 ? "B" : "T");
        // The spaces around bizum are deliberate data: compararRenglonPg() compares the stored
        // text exactly, so an engine that trimmed it would fail.
        f["metodo_pago"] = i % 7 == 0 ? Json() : Json(i % 2 ? "tarjeta" : " bizum ");
        f["estado"] = i % 5 == 0 ? "anulado" : "cobrado";
        Json lineas = Json::array();
        for (int k = 0; k < i % 4; ++k) lineas.push_back(Json{{"nombre", "Café"}, {"cantidad", 1}});
        // Every seventeenth ticket holds an object where the others hold an array. Ticket 17 would
        // have had one line (17 % 4) but stores {}, which must be counted as no lines.
        f["lineas"] = i % 17 == 0 ? Json(Json::object()) : lineas;
        filas.push_back(std::move(f));
    }
    return filas;
}

// Builds 40 documents, five of them quotes (i = 0, 9, 18, 27 and 36), so 35 invoices remain. The
// index passed for the id starts at 1000, away from the 0 to 129 used for the tickets.
Json documentosPgPaginas() {
    Json filas = Json::array();
    for (int i = 0; i < 40; ++i) {
        Json f{{"id", idDesordenado(1000 + i)},
               {"empresa_id", kEmpresaA},
               {"tipo", i % 9 == 0 ? "presupuesto" : "factura"},
               {"numero", "F2025/" + std::to_string(i)},
               {"cliente_nombre", i % 5 == 0 ? "ÑANDÚ Óptica" : "Cliente " + std::to_string(i)},
               {"fecha", i % 2 ? "2025-03-05T10:00:00.000Z" : "2025-03-06T10:00:00.000Z"}};
        // A null series and an empty one are kept apart. The tests run in order: 28 is null though
        // it divides by 4, 12 is empty though it divides by 4, 8 is A and 5 is F. All four values
        // occur among the invoices, as seriesIgualesEnAmbos() expects.
        f["serie"] = i % 7 == 0 ? Json() : Json(i % 6 == 0 ? "" : i % 4 == 0 ? "A" : "F");
        filas.push_back(std::move(f));
    }
    return filas;
}

std::vector<std::string> idsPgPaginas(const Json &r) {
    std::vector<std::string> ids;
    for (const Json &f : r.at("filas")) ids.push_back(f.at("id").get<std::string>());
    return ids;
}

// A narrow row of renglones_tickets from each engine against the whole row it stands for.
void compararRenglonPg(const Json &entera, const Json &embebida, const Json &alojada) {
    // Lines that are not an array count as zero, so the {} of ticket 17 must give num_lineas 0. A
    // failed QCOMPARE in this helper leaves only the helper; the caller's loop goes on to the next
    // row.
    const Json &lineas = entera.at("lineas");
    const long long n = lineas.is_array() ? (long long)lineas.size() : 0;
    for (const Json *r : {&embebida, &alojada}) {
        QCOMPARE(r->at("num_lineas").get<long long>(), n);
        // Comparing the JSON text keeps null apart from an empty string and shows any change in
        // spaces.
        for (const char *c : {"id", "numero", "metodo_pago", "estado"})
            QCOMPARE(QString::fromStdString(r->at(c).dump()),
                     QString::fromStdString(entera.at(c).dump()));
        QCOMPARE(r->at("total").get<double>(), entera.at("total").get<double>());
        // The engines may write the same moment differently, for example with Z or with +00:00, so
        // the texts are parsed and the moments compared.
        auto instante = [](const Json &v) {
            return QDateTime::fromString(QString::fromStdString(v.get<std::string>()), Qt::ISODate);
        };
        QCOMPARE(instante(r->at("fecha_hora")), instante(entera.at("fecha_hora")));
    }
}

// Turns a list of series into a multiset: the order is ignored, but a series listed twice still
// fails the comparison. Null becomes <null> so that it stays distinct from the empty series.
std::multiset<std::string> seriesPgPaginas(const Json &r) {
    std::multiset<std::string> s;
    for (const Json &v : r) s.insert(v.is_null() ? "<null>" : v.get<std::string>());
    return s;
}

}  // namespace

class TestPgPaginasHistorial : public QObject {
    Q_OBJECT

    ServidorPg servidor_;
    qx::sqlite::Esquema esquema_;
    std::unique_ptr<qx::SqliteBackend> sqlite_;

private Q_SLOTS:
    // Both engines are loaded once from the same JSON rows. The tests below only read them, so no
    // case depends on another having run.
    void initTestCase() {
        Json filas = filasEmpresas(true);
        filas["tickets"] = ticketsPgPaginas();
        filas["documentos"] = documentosPgPaginas();
        QXTEST_PG_COMPROBAR_ARRANQUE(arrancar(servidor_, BDPgPaginas, false, esquema_, filas));
        sqlite_ = std::make_unique<qx::SqliteBackend>(qxtest::opcionesEnMemoria());
        for (const auto &[tabla, f] : filas.items()) sqlite_->insertar(tabla, f, false);
    }
    void cleanupTestCase() {
        sqlite_.reset();
        servidor_.detener();
    }

    void paginasIgualesEnAmbos_data() {
        QTest::addColumn<QString>("funcion");
        QTest::addColumn<QString>("parametros");  // JSON, without company and period
        QTest::addColumn<int>("tras");            // -1: first page; else after that row of it
        QTest::newRow("tickets") << "pagina_tickets"
                                 << R"({"p_limite": 50})" << -1;
        QTest::newRow("tickets tras la fila 49") << "pagina_tickets"
                                                 << R"({"p_limite": 50})" << 49;
        // Company A has 39 tickets of series B. The cursor is row 20 of a first page of 30,
        // counted from zero, so 18 rows are left and the page comes back shorter than its limit.
        QTest::newRow("tickets tras la fila 20 de B")
            << "pagina_tickets"
            << R"({"p_limite": 30, "p_serie": "B"})" << 20;
        // Taken literally, t%1 matches T%10 but not T2025/11; as a wildcard the percent sign would
        // let both in. The lower-case t also needs a search that ignores case.
        QTest::newRow("tickets con % literal") << "pagina_tickets"
                                               << R"({"p_busqueda": "t%1"})" << -1;
        QTest::newRow("tickets por número") << "pagina_tickets"
                                            << R"({"p_busqueda": "2025/1"})" << -1;
        QTest::newRow("tickets sin contar") << "pagina_tickets"
                                            << R"({"p_limite": 5, "p_contar": false})" << -1;
        QTest::newRow("renglones") << "renglones_tickets"
                                   << R"({"p_limite": 50})" << -1;
        QTest::newRow("renglones tras la fila 49") << "renglones_tickets"
                                                   << R"({"p_limite": 50})" << 49;
        QTest::newRow("renglones tras la fila 20 de B")
            << "renglones_tickets"
            << R"({"p_limite": 30, "p_serie": "B"})" << 20;
        QTest::newRow("renglones por número") << "renglones_tickets"
                                              << R"({"p_busqueda": "2025/1"})" << -1;
        QTest::newRow("facturas") << "pagina_documentos"
                                  << R"({"p_tipo": "factura"})" << -1;
        QTest::newRow("facturas F con las que no tienen serie")
            << "pagina_documentos"
            << R"({"p_tipo": "factura", "p_serie": "F", "p_incluir_sin_serie": true, "p_limite": 8})"
            << 3;
        // The stored name is in capitals, ÑANDÚ, so both engines must fold accented letters and
        // not just A to Z.
        QTest::newRow("facturas por cliente con acentos")
            << "pagina_documentos"
            << R"({"p_tipo": "factura", "p_busqueda": "ñandú"})" << -1;
    }
    void paginasIgualesEnAmbos() {
        QFETCH(QString, funcion);
        QFETCH(QString, parametros);
        QFETCH(int, tras);
        Json p = Json::parse(parametros.toStdString());
        p["p_empresa_id"] = kEmpresaA;
        // The period covers the dates of all the test rows, so it never empties a page.
        p["p_desde"] = "2025-01-01T00:00:00.000Z";
        p["p_hasta"] = "2026-01-01T00:00:00.000Z";
        const std::string f = funcion.toStdString();
        LlamadasRpc pg(servidor_, BDPgPaginas);
        // The cursor is the date, number and id of one row of the embedded engine's first page,
        // and both engines get the same one. The value of tras must be below the number of rows on
        // that page, or at() throws. Documents keep their date in fecha, tickets in fecha_hora.
        if (tras >= 0) {
            const Json primera = qxtest::esperar(sqlite_->rpc(f, p));
            const Json &fila = primera.at("filas").at(size_t(tras));
            p["p_antes_fecha"] = fila.at(f == "pagina_documentos" ? "fecha" : "fecha_hora");
            p["p_antes_numero"] = fila.at("numero");
            p["p_antes_id"] = fila.at("id");
        }
        const Json embebida = qxtest::esperar(sqlite_->rpc(f, p));
        const auto r = pg.llamar(f, p, Sesion::cuenta(QString::fromStdString(kCuentaA)));
        QVERIFY2(r.codigo.isEmpty(), qPrintable(r.mensaje));
        const Json &alojada = r.valores.at(0);
        // Two empty pages would be equal and prove nothing, so a case has to find at least one
        // row.
        QVERIFY(!idsPgPaginas(embebida).empty());
        QCOMPARE(idsPgPaginas(alojada), idsPgPaginas(embebida));
        QCOMPARE(alojada.contains("cantidad"), embebida.contains("cantidad"));
        if (embebida.contains("cantidad"))
            QCOMPARE(alojada.at("cantidad").get<long long>(),
                     embebida.at("cantidad").get<long long>());
        if (f == "renglones_tickets") {
            QVERIFY(!embebida.contains("cantidad"));
            // The whole rows of the same page, as the embedded engine reads them.
            Json enteras = p;
            // Only the rows are needed here, so the count is switched off. The ids are compared
            // before the loop, which makes index i mean the same ticket in the three lists.
            enteras["p_contar"] = false;
            const Json paginaEntera = qxtest::esperar(sqlite_->rpc("pagina_tickets", enteras));
            QCOMPARE(idsPgPaginas(embebida), idsPgPaginas(paginaEntera));
            for (size_t i = 0; i < paginaEntera.at("filas").size(); ++i)
                compararRenglonPg(paginaEntera.at("filas").at(i), embebida.at("filas").at(i),
                                  alojada.at("filas").at(i));
        }
    }

    void seriesIgualesEnAmbos() {
        LlamadasRpc pg(servidor_, BDPgPaginas);
        const Sesion ana = Sesion::cuenta(QString::fromStdString(kCuentaA));
        const Json t{{"p_empresa_id", kEmpresaA}};
        const auto rt = pg.llamar("series_tickets", t, ana);
        QVERIFY2(rt.codigo.isEmpty(), qPrintable(rt.mensaje));
        const Json et = qxtest::esperar(sqlite_->rpc("series_tickets", t));
        QCOMPARE(seriesPgPaginas(rt.valores.at(0)), seriesPgPaginas(et));
        // Equal answers could still both be wrong, so the embedded engine's list is also checked
        // against the series the rows were built with.
        QCOMPARE(seriesPgPaginas(et), (std::multiset<std::string>{"<null>", "B", "T"}));
        const Json d{{"p_empresa_id", kEmpresaA}, {"p_tipo", "factura"}};
        const auto rd = pg.llamar("series_documentos", d, ana);
        QVERIFY2(rd.codigo.isEmpty(), qPrintable(rd.mensaje));
        const Json ed = qxtest::esperar(sqlite_->rpc("series_documentos", d));
        QCOMPARE(seriesPgPaginas(rd.valores.at(0)), seriesPgPaginas(ed));
        QCOMPARE(seriesPgPaginas(ed), (std::multiset<std::string>{"<null>", "", "A", "F"}));
    }

    void otraEmpresaRechazada() {
        LlamadasRpc pg(servidor_, BDPgPaginas);
        const auto r = pg.llamar("pagina_tickets",
                                 Json{{"p_empresa_id", kEmpresaB},
                                      {"p_desde", "2025-01-01T00:00:00Z"},
                                      {"p_hasta", "2026-01-01T00:00:00Z"}},
                                 Sesion::cuenta(QString::fromStdString(kCuentaA)));
        // 42501 is PostgreSQL's code for insufficient privilege: the call must fail with it, not
        // return an empty page.
        QCOMPARE(r.codigo, QStringLiteral("42501"));
    }
};

// The class is declared in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestPgPaginasHistorial)
#include "test_pg_paginas_historial.moc"
